// Names of the analyzer set-up shared by its record families (analyzer block, labels, trace definition,
// sequencer, trigger words) and by the settings' thresholds. Indexed from 0; the tables ending in "????"
// give that entry to every code past the named ones (see name_of in listing.h).
#pragma once

namespace kvfile {

inline constexpr const char* kAnalyzerNames[] = {"analyzer_1", "analyzer_2"};

// The fifth entry stands for the indexes that their users clamp to 4.
inline constexpr const char* kClockNames[] = {"clock_1", "clock_2", "clock_3", "clock_4", "????"};

inline constexpr const char* kQualifierNames[] = {"qualifier_1", "qualifier_2", "qualifier_3", "qualifier_4"};

inline constexpr const char* kPodNames[] = {"pod_1", "pod_2", "pod_3", "pod_4", "pod_5", "pod_6"};

inline constexpr const char* kFormatNames[] = {"Binary", "Octal",    "Decimal", "Hexadecimal",
                                               "Ascii",  "Symbolic", "????"};

}  // namespace kvfile
