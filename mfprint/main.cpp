/*
 * Hands mfprint::run to kvframe::guarded_main, whose result becomes the exit status.
 */
#include "frame/frame.h"
#include "mfprint/mfprint.h"

int main(int argc, char* argv[]) {
  return kvframe::guarded_main(argc, argv, mfprint::run, 1);
}
