/*
 * Enters rfconv::run through guarded_main with kProgram, whose write_status, 255, differs from
 * error_status, 1.
 */
#include "programs/frame/frame.h"
#include "programs/rfconv/rfconv.h"

int main(int argc, char* argv[]) {
  return kvframe::guarded_main(argc, argv, rfconv::kProgram, rfconv::run);
}
