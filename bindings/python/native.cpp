// kvfile._native: the library for Python. A measurement file is walked once, when it is read, into the
// capture model (the collector's); its samples come out of the capture as numpy arrays, its JSON tree out
// of the library's JSON output, and every document of the programs from the program itself, run in-process
// over the file's bytes, so that each is the program's to the byte. A screen dump is loaded by rfconv's
// loader; its conversions and prints are rfconv's and rfprint's runs. The interpreter's lock is released
// while the library reads, converts or prints.
#include <fcntl.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kvfile/error.h"
#include "kvfile/measurement/capture.h"
#include "kvfile/measurement/decoder.h"
#include "kvfile/outputs/conversion.h"
#include "kvfile/raster/raster.h"
#include "package_version.h"
#include "programs/mfconv/mfconv.h"
#include "programs/mfprint/mfprint.h"
#include "programs/rfconv/rfconv.h"
#include "programs/rfprint/rfprint.h"

namespace py = pybind11;

namespace kvpython {

namespace {

// A file that is not what it should be (damaged, cut, not such a file): kvfile.FormatError, a ValueError,
// with the message as the programs write it.
struct FormatFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Bytes read in place: a stream over memory that the caller keeps.
class MemoryInput : public std::streambuf {
 public:
  MemoryInput(const char* bytes, size_t size) {
    char* begin = const_cast<char*>(bytes);  // only read: a get area has no const form
    setg(begin, begin, begin + size);
  }
};

// The bytes of the input: a path is read as far as the reader asks (a device or a pipe that never ends is
// read no further than the file's format reaches), bytes are taken as they are.
struct Input {
  std::string name;
  std::optional<std::string> path;  // the file to read, in the file system's encoding
  std::string bytes;                // the bytes given, when no path is
};

// A path (str or os.PathLike) or a bytes-like object, and the name that messages give it.
Input input_of(const py::object& source, const std::optional<std::string>& name) {
  Input input;
  if (py::isinstance<py::str>(source) || py::hasattr(source, "__fspath__")) {
    py::object os = py::module_::import("os");
    const py::object fspath = os.attr("fspath")(source);
    input.path = py::bytes(os.attr("fsencode")(fspath)).cast<std::string>();
    input.name = name ? *name : py::str(os.attr("fsdecode")(fspath)).cast<std::string>();
    return input;
  }
  const py::buffer buffer = py::reinterpret_borrow<py::buffer>(source);
  const py::buffer_info info = buffer.request();
  if (info.ndim > 1 && !info.strides.empty() && info.strides.back() != info.itemsize) {
    throw py::type_error("the bytes must be contiguous");
  }
  input.bytes.assign(static_cast<const char*>(info.ptr), static_cast<size_t>(info.size * info.itemsize));
  input.name = name ? *name : "<stdin>";
  return input;
}

// Raises the OSError of errno for the path (FileNotFoundError, PermissionError, IsADirectoryError...).
[[noreturn]] void raise_os_error(int error, const std::string& path) {
  errno = error;
  const py::bytes name(path);
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError,
                                       py::str(py::module_::import("os").attr("fsdecode")(name)).ptr());
  throw py::error_already_set();
}

// Reads a regular file whole from its descriptor: the errno of a failed read, or 0.
int read_whole(int fd, size_t size, std::string& bytes) {
  // One byte beyond the size it says, so that the read that finds the end needs no larger buffer.
  bytes.resize(size + 1);
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() + (size_t{1} << 16));  // more than it said it has
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return 0;
}

// Runs `read` over the input's bytes as a stream, with the interpreter's lock released, and keeps what it
// read: `read`(streambuf&) walks the file; the bytes it took stay in `kept`. A regular file is read whole
// at once; anything else (a device, a pipe) only as far as the walk asks, so that an input that never
// ends is read no further than the file's format reaches.
template <class Read>
void read_input(Input& input, std::string& kept, Read read) {
  if (!input.path) {
    kept = std::move(input.bytes);
    MemoryInput memory(kept.data(), kept.size());
    py::gil_scoped_release unlocked;
    read(static_cast<std::streambuf&>(memory));
    return;
  }
  int error = 0;
  {
    py::gil_scoped_release unlocked;
    const std::string& path = *input.path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
      error = errno;
    } else if (S_ISDIR(status.st_mode)) {
      error = EISDIR;
    } else if (S_ISREG(status.st_mode)) {
      error = read_whole(fd, static_cast<size_t>(status.st_size), kept);
      if (error == 0) {
        MemoryInput memory(kept.data(), kept.size());
        read(static_cast<std::streambuf&>(memory));
      }
    } else {
      std::filebuf file;
      if (file.open(path, std::ios::in | std::ios::binary) == nullptr) {
        error = EIO;
      } else {
        kvfile::RecordingInput recording(&file);
        try {
          read(static_cast<std::streambuf&>(recording));
        } catch (const std::ios_base::failure&) {
          error = EIO;
        }
        kept.assign(recording.bytes());
      }
    }
    if (fd >= 0) ::close(fd);
  }
  if (error != 0) raise_os_error(error, *input.path);
}

// The message of a failure of the library.
template <class Body>
std::string failure_of(Body body) {
  try {
    body();
  } catch (const kvfile::Error& e) {
    return e.message;
  }
  return {};
}

// ---- Measurement files ----

class Measurement {
 public:
  Measurement(const py::object& source, const std::optional<std::string>& name) {
    Input input = input_of(source, name);
    name_ = input.name;
    std::string message;
    read_input(input, bytes_, [&](std::streambuf& in) {
      kvfile::Collector collector;
      message = failure_of([&] { version_ = kvfile::decode(in, name_, kvfile::kAllSections, collector); });
      capture_ = std::move(collector.capture);
    });
    if (!message.empty()) throw FormatFailure(message);
  }

  const std::string& name() const { return name_; }
  int version() const { return version_; }
  const std::string& instrument() const { return capture_.instrument; }
  py::bytes data() const { return py::bytes(bytes_); }

  // What a measurement (0 new, 1 reference) holds, as plain values.
  py::dict measurement(size_t which) const {
    const kvfile::MeasurementCapture& m = at(which);
    py::list pods;
    for (const kvfile::PodCapture& pod : m.pods) {
      py::list counts, sizes, holds;
      for (int k = 0; k < kvfile::kKinds; ++k) {
        counts.append(pod.counts[static_cast<size_t>(k)]);
        sizes.append(pod.samples[static_cast<size_t>(k)].size());
        holds.append(pod.holds(k));
      }
      pods.append(py::dict(py::arg("connection") = pod.connection, py::arg("counts") = counts,
                           py::arg("samples") = sizes, py::arg("holds") = holds));
    }
    py::list analyzers;
    for (const kvfile::AnalyzerCapture& analyzer : m.analyzers) {
      py::list status;
      for (const kvfile::StatusCapture& s : analyzer.status) {
        status.append(py::dict(py::arg("present") = s.present, py::arg("trigger") = s.trigger_smpnr,
                               py::arg("measured") = s.meas_samples));
      }
      analyzers.append(py::dict(py::arg("mode") = analyzer.mode, py::arg("status") = status));
    }
    return py::dict(py::arg("present") = m.present, py::arg("date") = m.date, py::arg("model") = m.model,
                    py::arg("pods") = pods, py::arg("analyzers") = analyzers);
  }

  py::list labels() const {
    py::list labels;
    for (const kvfile::LabelCapture& label : capture_.labels) {
      labels.append(py::dict(py::arg("analyzer") = label.analyzer, py::arg("number") = label.number,
                             py::arg("name") = kvfile::utf8_of_latin1(kvfile::label_name(label)),
                             py::arg("channels") = label.channels));
    }
    return labels;
  }

  bool holds(size_t which, int kind) const { return at(which).holds(check_kind(kind)); }

  // The first kind that the new measurement, the reference or either holds; -1 when none does.
  int first_kind(bool new_measurement, bool reference) const {
    return kvfile::first_kind(capture_, new_measurement, reference);
  }

  // The names of the columns of samples(): "ch<N>" of each channel of the pods shown, or the labels that
  // have channels among them, as the CSV names them.
  std::vector<std::string> columns(size_t which, int kind, bool labels) const {
    const kvfile::SampleView view(at(which), check_kind(kind));
    std::vector<std::string> names;
    if (labels) {
      for (const kvfile::LabelCapture& label : capture_.labels) {
        if (!kvfile::shown_channels(label, view).empty())
          names.push_back(kvfile::utf8_of_latin1(kvfile::label_name(label)));
      }
    } else {
      for (int pod : view.pods()) {
        for (int bit = 0; bit < 16; ++bit) names.push_back("ch" + std::to_string(16 * pod + bit));
      }
    }
    return names;
  }

  // The samples of the kind: a row per sample, a column per channel (0 or 1) of the pods that hold the
  // kind, or with `labels` per label its value, the label's first channel the most significant bit, as
  // the CSV has them. The array is filled once, from the capture, without the interpreter's lock.
  py::array samples(size_t which, int kind, bool labels) const {
    const kvfile::MeasurementCapture& m = at(which);
    const kvfile::SampleView view(m, check_kind(kind));
    const auto rows = static_cast<py::ssize_t>(view.count());
    if (labels) {
      std::vector<std::vector<int>> shown;
      for (const kvfile::LabelCapture& label : capture_.labels) {
        std::vector<int> channels = kvfile::shown_channels(label, view);
        if (!channels.empty()) shown.push_back(std::move(channels));
      }
      py::array_t<uint64_t> array({rows, static_cast<py::ssize_t>(shown.size())});
      uint64_t* out = array.mutable_data();
      py::gil_scoped_release unlocked;
      for (size_t i = 0; i < view.count(); ++i) {
        for (const std::vector<int>& label : shown) {
          uint64_t value = 0;
          for (int channel : label) value = value << 1 | (view.bit(channel, i) ? 1 : 0);
          *out++ = value;
        }
      }
      return array;
    }
    const std::vector<int>& pods = view.pods();
    py::array_t<uint8_t> array({rows, static_cast<py::ssize_t>(16 * pods.size())});
    uint8_t* out = array.mutable_data();
    py::gil_scoped_release unlocked;
    for (size_t i = 0; i < view.count(); ++i) {
      for (int pod : pods) {
        const unsigned word = view.word(pod, i);
        for (int bit = 0; bit < 16; ++bit) *out++ = static_cast<uint8_t>((word >> bit) & 1);
      }
    }
    return array;
  }

  // The samples as the pods' words: a row per sample, a column per pod shown (the pod's 16 channels, bit b
  // channel 16 x (pod - 1) + b).
  py::array words(size_t which, int kind) const {
    const kvfile::SampleView view(at(which), check_kind(kind));
    const std::vector<int>& pods = view.pods();
    py::array_t<uint16_t> array(
        {static_cast<py::ssize_t>(view.count()), static_cast<py::ssize_t>(pods.size())});
    uint16_t* out = array.mutable_data();
    py::gil_scoped_release unlocked;
    for (size_t i = 0; i < view.count(); ++i) {
      for (int pod : pods) *out++ = static_cast<uint16_t>(view.word(pod, i));
    }
    return array;
  }

  // The pods (1 to 6) that samples() shows.
  std::vector<int> shown_pods(size_t which, int kind) const {
    const kvfile::SampleView view(at(which), check_kind(kind));
    std::vector<int> pods;
    for (int pod : view.pods()) pods.push_back(pod + 1);
    return pods;
  }

  // The trigger of each analyzer whose pods the samples show: (analyzer, index from 0, column name).
  std::vector<std::tuple<int, size_t, std::string>> triggers(size_t which, int kind) const {
    const kvfile::MeasurementCapture& m = at(which);
    const kvfile::SampleView view(m, check_kind(kind));
    const std::vector<kvfile::Trigger> all = kvfile::triggers(m, view, kind);
    std::vector<std::tuple<int, size_t, std::string>> out;
    for (const kvfile::Trigger& t : all) out.emplace_back(t.analyzer, t.index, kvfile::trigger_name(t, all));
    return out;
  }

  // What the file holds, in the words of the programs' messages.
  std::string holdings() const { return kvfile::holdings(capture_); }

  // The JSON document of the whole file, as mfconv -fj writes it for an input of this name.
  py::bytes json() const {
    std::ostringstream out(std::ios::out | std::ios::binary);
    std::string message;
    {
      py::gil_scoped_release unlocked;
      MemoryInput in(bytes_.data(), bytes_.size());
      kvfile::JsonOutput document;
      document.reserve(bytes_.size());
      message = failure_of([&] {
        const int version = kvfile::decode(in, name_, kvfile::kAllSections, document);
        kvfile::Sink sink(out.rdbuf());
        document.write(name_, version, sink);
        sink.flush();
      });
    }
    if (!message.empty()) throw FormatFailure(message);
    return py::bytes(out.str());
  }

  const std::string& bytes() const { return bytes_; }

 private:
  const kvfile::MeasurementCapture& at(size_t which) const {
    if (which > 1) throw py::index_error("measurement 0 (new) or 1 (reference)");
    return capture_.measurements[which];
  }
  static int check_kind(int kind) {
    if (kind < 0 || kind >= kvfile::kKinds) throw py::index_error("kind 0 (timing), 1 (state) or 2 (glitch)");
    return kind;
  }

  std::string name_;
  std::string bytes_;
  int version_ = 0;
  kvfile::Capture capture_;
};

// ---- Screen dumps ----

class Raster {
 public:
  Raster(const py::object& source, const std::optional<std::string>& name) {
    Input input = input_of(source, name);
    name_ = input.name;
    kvfile::Load status = kvfile::Load::kOk;
    read_input(input, bytes_, [&](std::streambuf& in) {
      std::istream stream(&in);
      status = kvfile::load_raster(stream, false, nullptr, image_);
    });
    if (status == kvfile::Load::kNoMemory) throw std::bad_alloc();
    if (status == kvfile::Load::kReadError) raise_os_error(EIO, input.path.value_or(name_));
    if (status != kvfile::Load::kOk) {
      throw FormatFailure(kvfile::load_error(status, name_).message);
    }
    // The version as the header holds it, a signed 16-bit word at offset 4.
    const auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes_[i])); };
    version_ = static_cast<int16_t>(static_cast<uint16_t>(byte(4) << 8 | byte(5)));
  }

  const std::string& name() const { return name_; }
  long width() const { return image_.width; }
  long height() const { return image_.height; }
  int depth() const { return image_.depth; }
  int version() const { return version_; }
  py::bytes data() const { return py::bytes(bytes_); }

  // The grey levels (0 white to 3 black), a row per line of the screen, top first.
  py::array pixels() const {
    py::array_t<uint8_t> array(
        {static_cast<py::ssize_t>(image_.height), static_cast<py::ssize_t>(image_.width)});
    uint8_t* out = array.mutable_data();
    py::gil_scoped_release unlocked;
    for (long y = 0; y < image_.height; ++y) {
      for (long x = 0; x < image_.width; ++x) *out++ = static_cast<uint8_t>(kvfile::pixel_at(image_, x, y));
    }
    return array;
  }

  const std::string& bytes() const { return bytes_; }

 private:
  std::string name_;
  std::string bytes_;
  int version_ = 0;
  kvfile::Image image_;
};

// ---- The programs, in-process ----

using RunFn = int (*)(const std::vector<std::string>&, std::istream&, std::ostream&, std::ostream&);

struct ProgramRow {
  const char* name;
  RunFn run;
};
constexpr ProgramRow kPrograms[] = {
    {"mfprint", mfprint::run},
    {"mfconv", mfconv::run},
    {"rfconv", rfconv::run},
    {"rfprint", rfprint::run},
};

// A whole run of the program over the bytes as its standard input: (exit status, standard output,
// standard error). The interpreter's lock is released for the run: the programs' runs keep their state in
// objects of their own (a print job, a walk, a conversion), so runs in several threads go on at once.
py::tuple run_over(const std::string& program, std::vector<std::string> args, const char* bytes,
                   size_t size) {
  RunFn run = nullptr;
  for (const ProgramRow& row : kPrograms) {
    if (program == row.name) run = row.run;
  }
  if (run == nullptr) throw py::value_error("no program " + program);
  args.insert(args.begin(), program);
  std::ostringstream out(std::ios::out | std::ios::binary);
  std::ostringstream err(std::ios::out | std::ios::binary);
  int status = 0;
  {
    py::gil_scoped_release unlocked;
    MemoryInput memory(bytes, size);
    std::istream in(&memory);
    status = run(args, in, out, err);
  }
  return py::make_tuple(status, py::bytes(out.str()), py::bytes(err.str()));
}

}  // namespace

}  // namespace kvpython

PYBIND11_MODULE(_native, m) {
  using namespace kvpython;
  m.doc() = "The KV6040/KV6045 file library (kvfile) for Python: the native part under the kvfile package.";
  m.attr("package_version") = KV_PACKAGE_VERSION;
  py::register_exception<FormatFailure>(m, "FormatError", PyExc_ValueError);

  py::class_<Measurement>(m, "Measurement")
      .def(py::init<const py::object&, const std::optional<std::string>&>(), py::arg("source"),
           py::arg("name") = py::none())
      .def_property_readonly("name", &Measurement::name)
      .def_property_readonly("version", &Measurement::version)
      .def_property_readonly("instrument", &Measurement::instrument)
      .def_property_readonly("data", &Measurement::data)
      .def("measurement", &Measurement::measurement, py::arg("which"))
      .def("labels", &Measurement::labels)
      .def("holds", &Measurement::holds, py::arg("which"), py::arg("kind"))
      .def("first_kind", &Measurement::first_kind, py::arg("new"), py::arg("reference"))
      .def("columns", &Measurement::columns, py::arg("which"), py::arg("kind"), py::arg("labels"))
      .def("samples", &Measurement::samples, py::arg("which"), py::arg("kind"), py::arg("labels"))
      .def("words", &Measurement::words, py::arg("which"), py::arg("kind"))
      .def("shown_pods", &Measurement::shown_pods, py::arg("which"), py::arg("kind"))
      .def("triggers", &Measurement::triggers, py::arg("which"), py::arg("kind"))
      .def("holdings", &Measurement::holdings)
      .def("json", &Measurement::json)
      .def(
          "run",
          [](const Measurement& self, const std::string& program, const std::vector<std::string>& args) {
            return run_over(program, args, self.bytes().data(), self.bytes().size());
          },
          py::arg("program"), py::arg("args"));

  py::class_<Raster>(m, "Raster")
      .def(py::init<const py::object&, const std::optional<std::string>&>(), py::arg("source"),
           py::arg("name") = py::none())
      .def_property_readonly("name", &Raster::name)
      .def_property_readonly("width", &Raster::width)
      .def_property_readonly("height", &Raster::height)
      .def_property_readonly("depth", &Raster::depth)
      .def_property_readonly("version", &Raster::version)
      .def_property_readonly("data", &Raster::data)
      .def("pixels", &Raster::pixels)
      .def(
          "run",
          [](const Raster& self, const std::string& program, const std::vector<std::string>& args) {
            return run_over(program, args, self.bytes().data(), self.bytes().size());
          },
          py::arg("program"), py::arg("args"));

  m.def(
      "run",
      [](const std::string& program, const std::vector<std::string>& args, const py::buffer& input) {
        const py::buffer_info info = input.request();
        const std::string bytes(static_cast<const char*>(info.ptr),
                                static_cast<size_t>(info.size * info.itemsize));
        return run_over(program, args, bytes.data(), bytes.size());
      },
      py::arg("program"), py::arg("args"), py::arg("input") = py::bytes());
}
