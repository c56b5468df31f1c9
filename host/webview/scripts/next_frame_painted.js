// Answers once the page's next frame has been painted: that frame's callbacks
// run just before it is painted, and a task queued from them runs once it has
// been.
async function nextFramePainted() {
  await new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
  return true;
}
