/* The stand-in autostart program of the test build: it does nothing and ends. */
int main(void) { return 0; }
