interface Props {
  checked: boolean;
  label: string;
  onChange(next: boolean): void;
  className?: string;
}

/**
 * A switch that always shows the stored setting: a click hands the new state
 * on and puts the box back, so it moves only once the store has changed.
 */
export function SettingsToggle({ checked, label, onChange, className }: Props) {
  return (
    <div class={className ? `settings-control ${className}` : 'settings-control'}>
      <label class="theme-toggle">
        <input type="checkbox" checked={checked}
          onChange={(event) => {
            const box = event.currentTarget;
            const next = box.checked;
            box.checked = checked;
            onChange(next);
          }} />
        <span class="theme-toggle-slider" />
        <span class="theme-toggle-label">{label}</span>
      </label>
    </div>
  );
}
