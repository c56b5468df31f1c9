// Shown while the page starts: a spinner and a fixed text, the same in both modes.
export function LoadingScreen() {
  return (
    <div class="loading-screen">
      <svg class="loading-spinner" width="32" height="32" viewBox="0 0 24 24" fill="none" stroke="currentColor"
        stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">
        <path d="M21 12a9 9 0 1 1-9-9" />
      </svg>
      <span>加载中…</span>
    </div>
  );
}
