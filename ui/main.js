// Evaluates the UI modules in their fixed order, then boots.
document.body.dataset.ready = '1';
