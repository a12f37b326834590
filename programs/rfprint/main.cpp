/*
 * Hands kProgram and run to guarded_main, whose result becomes the exit status.
 */
#include "programs/frame/frame.h"
#include "programs/rfprint/rfprint.h"

int main(int argc, char* argv[]) {
  return kvframe::guarded_main(argc, argv, rfprint::kProgram, rfprint::run);
}
