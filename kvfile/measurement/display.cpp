// Display settings: the active configuration item and the display block with its views.
#include "kvfile/measurement/sections.h"
#include "kvfile/measurement/views.h"

namespace kvfile {

namespace {

// The 17th entry stands for every value from 16 on.
constexpr const char* kIdCfgNames[] = {"ID_CFG_NAME_ANAL0",
                                       "ID_CFG_OPTION_ANAL0",
                                       "ID_CFG_STATUS_ANAL0",
                                       "ID_CFG_RESET_ANAL0",
                                       "ID_CFG_NAME_ANAL1",
                                       "ID_CFG_OPTION_ANAL1",
                                       "ID_CFG_STATUS_ANAL1",
                                       "ID_CFG_RESET_ANAL1",
                                       "ID_CFG_RESET",
                                       "ID_CFG_POD0",
                                       "ID_CFG_POD1",
                                       "ID_CFG_POD2",
                                       "ID_CFG_POD3",
                                       "ID_CFG_POD4",
                                       "ID_CFG_POD5",
                                       "ID_CFG_BOOT",
                                       "????"};

constexpr Flag kDisplayFlags[] = {{0x00000001, "COSCROLL"}, {0x00000002, "ALIGN_VIEWS"}};

constexpr const char* kCoscrollNames[] = {"OFF", "ON_SAMPLE", "ON_TIME", "????"};

// Files of versions 0 and 1 hold no view count: they always carry eight views.
constexpr unsigned kFixedViewCount = 8;

}  // namespace

// Active configuration item, at depth 1:
//   config_active_id   byte   ID_CFG name
void list_config_active_id(Walk& w) {
  unsigned id = w.byte("config_active_id");
  w.says("%s", name_of(kIdCfgNames, id));
}

// Display block, "display" at depth 1 and its fields at depth 2:
//   flags          byte   display flags
//   coscroll       byte   versions 3-4: OFF, ON_SAMPLE, ON_TIME
//   current_view   byte   "view%d" with the value + 1
//   #_views        byte   versions 2-4; versions 0-1 carry eight views and no count
//   view records   as many as the count
void list_display(Walk& w) {
  w.next("display");
  unsigned flags = w.byte_in("flags");
  w.flags(flags, kDisplayFlags);
  if (w.version >= 3) {
    unsigned coscroll = w.byte("coscroll");
    w.says("%s", name_of(kCoscrollNames, coscroll));
  }
  unsigned current = w.byte("current_view");
  w.says("view%d", static_cast<int>(current) + 1);
  unsigned count = kFixedViewCount;
  if (w.version >= 2) {
    count = w.byte("#_views");
    w.says("%d", static_cast<int>(count));
  }
  list_views(w, static_cast<int>(count));
  w.set_depth(-1);
}

}  // namespace kvfile
