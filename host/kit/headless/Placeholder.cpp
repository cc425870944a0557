// STUB: replaced by the headless backend.
