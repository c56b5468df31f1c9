import type { ComponentChildren } from 'preact';

interface Props {
  icon: ComponentChildren;
  title: string;
  desc: string;
  children?: ComponentChildren;
}

/** One settings card: icon, title and description above the card's controls. */
export function SettingsCard({ icon, title, desc, children }: Props) {
  return (
    <div class="settings-card">
      <div class="settings-card-header">
        <div class="settings-card-icon">{icon}</div>
        <div>
          <div class="settings-card-title">{title}</div>
          <div class="settings-card-desc">{desc}</div>
        </div>
      </div>
      <div class="settings-card-body">{children}</div>
    </div>
  );
}
