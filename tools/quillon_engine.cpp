// The engine's command-line front end: drives one engine run by hand with the same vector a host builds.
#include "engine/engine.h"

int main(int argc, char** argv) { return engine_main(argc, argv); }
