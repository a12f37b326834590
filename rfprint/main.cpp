/*
 * Passes the command line to kvframe::guarded_main, with rfprint::run as the work.
 */
#include "frame/frame.h"
#include "rfprint/rfprint.h"

int main(int argc, char* argv[]) {
  return kvframe::guarded_main(argc, argv, rfprint::run, 255);
}
