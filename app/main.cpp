// TELDRA's entry point.
#include "app/startup.h"

int main(int argc, char** argv) { return teldra_main(argc, argv); }
