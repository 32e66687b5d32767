// Entry point of the client.
#include "shell/app.h"

int main() { return VolanMain(); }
