// STUB: replaced by the GTK backend.
