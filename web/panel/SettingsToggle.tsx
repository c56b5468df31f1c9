interface Props {
  checked: boolean;
  /** What the switch turns, for screen readers: the card's title. */
  name: string;
  label: string;
  onChange(next: boolean): void;
  className?: string;
}

/**
 * A switch that always shows the stored setting: a click hands the new state
 * on and puts the box back, so it moves only once the store has changed.
 * The box itself stays in the page, only unseen, so that Tab reaches it and
 * Space turns it; the drawn switch shows its focus.
 */
export function SettingsToggle({ checked, name, label, onChange, className }: Props) {
  return (
    <div class={className ? `settings-control ${className}` : 'settings-control'}>
      <label class="theme-toggle">
        <input type="checkbox" role="switch" aria-label={name} checked={checked}
          onChange={(event) => {
            const box = event.currentTarget;
            const next = box.checked;
            box.checked = checked;
            onChange(next);
          }} />
        <span class="theme-toggle-slider" />
        <span class="theme-toggle-label" aria-hidden="true">{label}</span>
      </label>
    </div>
  );
}
