import type { ComponentChildren } from 'preact';

interface Props {
  header: ComponentChildren;
  tabBar: ComponentChildren;
  /** The tab shown: each tab gets a scroll box of its own, so it opens at its top. */
  tab: string;
  children?: ComponentChildren;
}

/** Header, tab bar, and below them the tab's content, which alone scrolls. */
export function PanelLayout({ header, tabBar, tab, children }: Props) {
  return (
    <div class="panel-root">
      {header}
      {tabBar}
      <div class="tab-content" key={tab}>{children}</div>
    </div>
  );
}
