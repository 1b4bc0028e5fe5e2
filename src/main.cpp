/*
 * Hands the command line to runSorvaly and returns its result as the exit code.
 */
#include "app/run_sorvaly.h"

int main(int argc, char *argv[])
{
    return runSorvaly(argc, argv);
}
