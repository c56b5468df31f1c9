/*
 * Entry point: hands the arguments to run, which never returns.
 */
#include "src/lib/run.h"

int main(int argc, char** argv) { varu::run(argc, argv); }
