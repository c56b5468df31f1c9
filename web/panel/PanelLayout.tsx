import type { ComponentChildren } from 'preact';

interface Props {
  header: ComponentChildren;
  tabBar: ComponentChildren;
  children?: ComponentChildren;
}

/** Header, tab bar, and below them the tab's content, which alone scrolls. */
export function PanelLayout({ header, tabBar, children }: Props) {
  return (
    <div class="panel-root">
      {header}
      {tabBar}
      <div class="tab-content">{children}</div>
    </div>
  );
}
