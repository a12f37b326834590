/*
 * Starts the listing program through guarded_main and returns its status unchanged.
 */
#include "programs/frame/frame.h"
#include "programs/mfprint/mfprint.h"

int main(int argc, char* argv[]) {
  return kvframe::guarded_main(argc, argv, mfprint::kProgram, mfprint::run);
}
