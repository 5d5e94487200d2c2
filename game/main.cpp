// Temporary entry: replaced by the game's start-up once the shell exists.
int main() { return 0; }
