// Filled in with the extension support.
