/*
 * Passes mfconv::run to guarded_main, whose result becomes the process exit status.
 */
#include "programs/frame/frame.h"
#include "programs/mfconv/mfconv.h"

int main(int argc, char* argv[]) {
  return kvframe::guarded_main(argc, argv, mfconv::kProgram, mfconv::run);
}
