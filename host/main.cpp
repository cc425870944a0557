// STUB: replaced by the application's main.
int main() { return 0; }
