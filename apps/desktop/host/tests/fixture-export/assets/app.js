/* global window, document, Element */
// Runs only when served as JavaScript; records what the page saw of clicks after the host's
// opener script had its turn.
document.documentElement.dataset.module = 'loaded';
window.fixtureClicks = [];
window.addEventListener('click', (event) => {
  const link = event.target instanceof Element ? event.target.closest('a') : null;
  window.fixtureClicks.push({ id: link ? link.id : null, prevented: event.defaultPrevented });
});
