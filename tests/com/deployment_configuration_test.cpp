// Reading the deployment configuration: valid files map specifiers and
// instances, broken ones give an error naming the file and the fault.
#include "deployment_configuration.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ara::com::internal::ConfigurationError;
using ara::com::internal::DeploymentConfiguration;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Optional;
using ::testing::StartsWith;

// A file in the test's temporary directory, removed afterwards.
class TempFile {
 public:
  // mkstemp creates a file with a unique name and writes the chosen name back into pattern. That
  // is why path_ is read from pattern after the call. The content is written in binary mode, so
  // NUL bytes and line ends reach the file unchanged.
  explicit TempFile(const std::string& content) {
    char pattern[] = "/tmp/ara_com_config_XXXXXX";
    const int fd = ::mkstemp(pattern);
    path_ = pattern;
    ::close(fd);
    std::ofstream(path_, std::ios::binary) << content;
  }
  // Removes only this object's own file. Extra paths made next to it, such as the symlink in the
  // ELOOP case, have to be removed by the test that made them.
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Highest resident set size of the process so far, in KiB.
long PeakResidentKiB() {
  // ru_maxrss is a high-water mark and never goes down. Only the difference between two readings
  // tells how much a stretch of work added to the peak.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Returns the message of a ConfigurationError, or "no error" when the action throws nothing. Any
// other exception type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ConfigurationError& error) {
    return error.what();
  }
  return "no error";
}

TEST(DeploymentConfiguration, DefaultsAcceptEveryInstanceOverTheDdsBindingWithItsDefaults) {
  const DeploymentConfiguration sut;

  // nullopt means the specifier has no list at all, and so any instance is accepted. This is
  // different from an empty list.
  EXPECT_EQ(sut.AcceptedInstances("dpc_sm/dpc_sm/DM2SMRPort"), std::nullopt);
  EXPECT_EQ(sut.BindingFor("/any/Service", "1"), "dds");
  EXPECT_THAT(sut.BindingsOf("/any/Service"), ElementsAre("dds"));
  EXPECT_EQ(sut.Source(), "built-in defaults");
  EXPECT_EQ(sut.SettingsFor("dds").source, "built-in defaults");
  EXPECT_THAT(sut.SettingsFor("dds").section, IsEmpty());
}

// A binding's check that accepts an object with "ok": true only, and records what it saw.
struct RecordingCheck {
  std::vector<std::string> seen;
  // Maps the binding name "net" to a check. The check gets the binding's object as compact JSON
  // text and returns "" to accept it. Any other text is the fault, which Parse puts after the file
  // name.
  ara::com::internal::SettingsChecks Checks() {
    return {{"net", [this](const std::string& section) {
               seen.push_back(section);
               return section == R"({"ok":true})" ? std::string() : std::string("\"net\": not ok");
             }}};
  }
};

TEST(DeploymentConfiguration, HandsEachBindingItsOwnObjectOnceItsCheckAcceptedIt) {
  RecordingCheck check;

  // The file has spaces inside the "net" object, but the check and SettingsFor see {"ok":true}
  // with none. So the section is written out again as compact text, not copied from the file.
  const auto sut = DeploymentConfiguration::Parse(R"({"net": {"ok": true}})", "net.json", check.Checks());

  EXPECT_THAT(check.seen, ElementsAre(R"({"ok":true})"));
  EXPECT_EQ(sut.SettingsFor("net").source, "net.json");
  EXPECT_EQ(sut.SettingsFor("net").section, R"({"ok":true})");
  // A binding that has no object in the file gets an empty section and not an error.
  EXPECT_THAT(sut.SettingsFor("in-process").section, IsEmpty());
}

TEST(DeploymentConfiguration, ABindingsFaultOrAnObjectOfABindingWithoutACheckRefusesTheFile) {
  RecordingCheck check;

  EXPECT_EQ(ErrorOf([&] { DeploymentConfiguration::Parse(R"({"net": {"ok": false}})", "n.json", check.Checks()); }),
            "n.json: \"net\": not ok");
  // Without a check for "net", its object is handled like any other key that is not recognised at
  // the top level.
  EXPECT_EQ(ErrorOf([&] { DeploymentConfiguration::Parse(R"({"net": {"ok": true}})", "n.json"); }),
            "n.json: unknown key \"net\" in the top level");
}

TEST(DeploymentConfiguration, TheInProcessBindingStaysSelectable) {
  const auto sut = DeploymentConfiguration::Parse(R"({"defaultBinding": "in-process"})", "local.json");

  EXPECT_EQ(sut.BindingFor("/any/Service", "1"), "in-process");
}

TEST(DeploymentConfiguration, MapsSpecifiersToInstanceIdentifiersAndInstancesToBindings) {
  // An entry in serviceInstances sets the binding for one service and instance pair only. Other
  // instances of that service use defaultBinding, so BindingsOf lists both bindings.
  const auto sut = DeploymentConfiguration::Parse(R"({
    "defaultBinding": "in-process",
    "instanceSpecifiers": {
      "dpc_sm/dpc_sm/DM2SMRPort": ["1"],
      "dpc_sm/dpc_sm/VED2SMRPort": ["1", "2"]
    },
    "serviceInstances": [
      {"service": "/tavrin/ap/Service/instance/DPCService", "instance": "2", "binding": "network"}
    ]
  })",
                                                  "deployment.json");

  EXPECT_THAT(sut.AcceptedInstances("dpc_sm/dpc_sm/DM2SMRPort"), Optional(ElementsAre("1")));
  EXPECT_THAT(sut.AcceptedInstances("dpc_sm/dpc_sm/VED2SMRPort"), Optional(ElementsAre("1", "2")));
  EXPECT_EQ(sut.AcceptedInstances("dpc_sm/dpc_sm/Unlisted"), std::nullopt);
  EXPECT_EQ(sut.BindingFor("/tavrin/ap/Service/instance/DPCService", "2"), "network");
  EXPECT_EQ(sut.BindingFor("/tavrin/ap/Service/instance/DPCService", "1"), "in-process");
  EXPECT_THAT(sut.BindingsOf("/tavrin/ap/Service/instance/DPCService"), ElementsAre("in-process", "network"));
  EXPECT_EQ(sut.Source(), "deployment.json");
}

TEST(DeploymentConfiguration, AnEmptyObjectMeansTheDefaults) {
  const auto sut = DeploymentConfiguration::Parse("{}", "empty.json");

  EXPECT_EQ(sut.AcceptedInstances("x"), std::nullopt);
  EXPECT_EQ(sut.BindingFor("/s", "1"), "dds");
  EXPECT_THAT(sut.SettingsFor("dds").section, IsEmpty());
}

TEST(DeploymentConfiguration, BrokenContentNamesTheFileAndTheFault) {
  struct Case {
    const char* text;
    const char* fault;
  };
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"", "not valid JSON"},
      {"[]", "the top level must be an object"},
      {R"({"bogus": 1})", "unknown key \"bogus\" in the top level"},
      {R"({"dds": {}})", "unknown key \"dds\" in the top level"},  // no binding here checks it
      {"{\"instanceSpecifiers\": {\"a/b\": [\"1\\u0000x\"]}}", "instance specifier \"a/b\" \"1\\x00x\" holds a NUL"},
      {"{\"k\\u0000\\u001b\": 1}", "unknown key \"k\\x00\\x1b\" in the top level"},
      {R"({"defaultBinding": 3})", "\"defaultBinding\" must be a non-empty string"},
      {R"({"defaultBinding": ""})", "\"defaultBinding\" must be a non-empty string"},
      {R"({"instanceSpecifiers": []})", "\"instanceSpecifiers\" must be an object"},
      {R"({"instanceSpecifiers": {"a/b": []}})", "instance specifier \"a/b\" must map to a non-empty list"},
      {R"({"instanceSpecifiers": {"a/b": "1"}})", "instance specifier \"a/b\" must map to a non-empty list"},
      {R"({"instanceSpecifiers": {"a/b": [1]}})", "each instance identifier of instance specifier \"a/b\""},
      {R"({"instanceSpecifiers": {"": ["1"]}})", "each instance specifier must be a non-empty string"},
      {"{\"instanceSpecifiers\": {\"a/b\\u0000x\": [\"1\"]}}",
       "each instance specifier \"a/b\\x00x\" holds a NUL character"},
      {R"({"serviceInstances": {}})", "\"serviceInstances\" must be a list"},
      {R"({"serviceInstances": [1]})", "\"serviceInstances\" entry 0 must be an object"},
      {R"({"serviceInstances": [{"service": "s", "instance": "1"}]})", "entry 0 lacks \"binding\""},
      {R"({"serviceInstances": [{"service": "s", "instance": "1", "binding": "b", "x": 1}]})",
       "unknown key \"x\" in \"serviceInstances\" entry 0"},
      {R"({"serviceInstances": [{"service": "s", "instance": 1, "binding": "b"}]})",
       "entry 0: \"instance\" must be a non-empty string"},
      {R"({"serviceInstances": [{"service": "s", "instance": "1", "binding": "b"},
                                {"service": "s", "instance": "1", "binding": "c"}]})",
       "entry 1 repeats service \"s\" instance \"1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);

    const std::string error = ErrorOf([&] { DeploymentConfiguration::Parse(c.text, "/etc/broken.json"); });

    // Every fault begins with the source name given to Parse and then ": ".
    EXPECT_THAT(error, StartsWith("/etc/broken.json: "));
    EXPECT_THAT(error, HasSubstr(c.fault));
  }
}

TEST(DeploymentConfiguration, LoadsAFile) {
  const TempFile file(R"({"instanceSpecifiers": {"p": ["7"]}})");

  const auto sut = DeploymentConfiguration::LoadFile(file.Path());

  EXPECT_THAT(sut.AcceptedInstances("p"), Optional(ElementsAre("7")));
  EXPECT_EQ(sut.Source(), file.Path());
}

TEST(DeploymentConfiguration, AFileThatCannotBeReadNamesTheFileAndTheFault) {
  struct Case {
    std::string path;
    const char* fault;
  };
  const Case cases[] = {
      {"/nonexistent/dir/deployment.json", "cannot be read: No such file or directory"},
      {"/tmp", "is not a regular file"},
      {"/proc/self/mem", "cannot be read: Input/output error"},  // the read itself fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);

    const std::string error = ErrorOf([&] { DeploymentConfiguration::LoadFile(c.path); });

    EXPECT_THAT(error, StartsWith(c.path + ": "));
    EXPECT_THAT(error, HasSubstr(c.fault));
  }
}

TEST(DeploymentConfiguration, HostileFilesAreRefusedWithAShortErrorNamingTheFileAndTheFault) {
  const std::size_t limit = ara::com::internal::kMaxConfigurationFileSize;
  // The padding is 100 bytes under the limit, so each wrapper below still fits in the file-size
  // limit and the parser itself has to find the fault.
  const std::string huge(limit - 100, 'x');
  struct Case {
    const char* name;
    std::string content;
    // truncate extends the file with a hole. A 50 MB case therefore writes almost nothing to disk,
    // and it must be refused by its size before it is read.
    std::size_t sparseSize;  // non-zero: the file is grown to this size without writing it
    std::string fault;
  };
  const Case cases[] = {
      {"50 MB, refused by its size before it is read", "}", 50U * 1000 * 1000,
       "is larger than the limit of 1048576 bytes (50000000 bytes)"},
      {"one byte over the limit", "{}" + std::string(limit - 1, ' '), 0, "is larger than the limit of 1048576 bytes"},
      {"a NUL byte, then another object", std::string("{}\0{\"bogus\": 1}", 16), 0, "holds a NUL byte at offset 2"},
      {"a NUL byte, then garbage", std::string("{}\0garbage", 10), 0, "holds a NUL byte at offset 2"},
      {"a second object after the first", "{} {}", 0, "not valid JSON"},
      {"garbage after the object", "{} x", 0, "not valid JSON"},
      {"a repeated top-level key", R"({"defaultBinding": "a", "defaultBinding": "b"})", 0,
       "repeats the key \"defaultBinding\""},
      {"a repeated nested key", R"({"instanceSpecifiers": {"p": ["1"], "q": ["1"], "p": ["2"]}})", 0,
       "repeats the key \"p\""},
      {"an unterminated string of almost 1 MiB", "{\"" + huge, 0, "not valid JSON"},
      {"an invalid literal of almost 1 MiB", "{\"a\": " + huge + "}", 0, "not valid JSON"},
      {"an unknown key of almost 1 MiB", "{\"" + huge + "\": 1}", 0, "unknown key \"xxxxxxxxxx"},
      {"a repeated key of almost 1 MiB",
       "{\"" + huge.substr(0, limit / 2 - 20) + "\": 1, \"" + huge.substr(0, limit / 2 - 20) + "\": 2}", 0,
       "repeats the key \"xxxxxxxxxx"},
      {"lists nested 500000 deep", std::string(500000, '[') + std::string(500000, ']'), 0,
       "nests objects and lists deeper than 64 levels"},
      {"objects nested 140000 deep",
       [] {
         std::string text;
         for (int i = 0; i < 140000; ++i) text += "{\"a\":";
         return text + "1" + std::string(140000, '}');
       }(),
       0, "nests objects and lists deeper than 64 levels"},
      {"64 levels are parsed (and the key then refused)",
       "{\"a\": " + std::string(63, '[') + std::string(63, ']') + "}", 0, "unknown key \"a\" in the top level"},
      {"65 levels", "{\"a\": " + std::string(64, '[') + std::string(64, ']') + "}", 0,
       "nests objects and lists deeper than 64 levels"},
      {"ill-formed UTF-8", "{\"defaultBinding\": \"\xC3\x28\"}", 0, "not valid JSON"},
  };
  // The peak is taken once, before the loop, so the check after the loop bounds how much memory
  // the whole table added at its worst.
  const long peakBefore = PeakResidentKiB();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.content);
    if (c.sparseSize != 0) {
      ASSERT_EQ(::truncate(file.Path().c_str(), static_cast<off_t>(c.sparseSize)), 0);
    }

    const std::string error = ErrorOf([&] { DeploymentConfiguration::LoadFile(file.Path()); });

    EXPECT_THAT(error, StartsWith(file.Path() + ": "));
    EXPECT_THAT(error, HasSubstr(c.fault));
    // Bounds the message to the path plus about 410 characters, however large the file is. A huge
    // key or a huge literal must not be copied into the error.
    EXPECT_LE(error.size(), file.Path().size() + 400 + 10) << error.substr(0, 1000);
    EXPECT_THAT(error, Not(HasSubstr(std::string(41, 'x'))));  // excerpts are cut to 40 characters
  }
  // Reading files of at most 1 MiB takes a few of them (about 8 MiB for the whole table), not hundreds; the
  // bound leaves room for a sanitizer build, which keeps freed memory in quarantine.
  EXPECT_LE(PeakResidentKiB() - peakBefore, 96 * 1024);
}

TEST(DeploymentConfiguration, AFileOfExactlyTheLimitIsRead) {
  const std::string object = R"({"instanceSpecifiers": {"p": ["7"]}})";
  // Pads the object with newlines to exactly kMaxConfigurationFileSize bytes. Trailing whitespace
  // is valid JSON, so this shows that the limit itself is allowed.
  const TempFile file(object + std::string(ara::com::internal::kMaxConfigurationFileSize - object.size(), '\n'));

  const auto sut = DeploymentConfiguration::LoadFile(file.Path());

  EXPECT_THAT(sut.AcceptedInstances("p"), Optional(ElementsAre("7")));
}

TEST(DeploymentConfiguration, ExcerptsInErrorsAreCutToAFewDozenCharacters) {
  const std::string longKey(5000, 'k');

  const std::string error = ErrorOf([&] { DeploymentConfiguration::Parse("{\"" + longKey + "\": 1}", "f.json"); });

  // An excerpt keeps the first 40 characters and then adds "...". For a 5000-character key, the
  // message quotes 40 k's followed by "...".
  EXPECT_EQ(error, "f.json: unknown key \"" + longKey.substr(0, 40) + "...\" in the top level");
}

TEST(DeploymentConfiguration, OnlyAPathThatDoesNotExistMeansNoFile) {
  const TempFile file("{}");
  const std::string loop = file.Path() + ".loop";  // a link to itself: ELOOP
  // A symlink that points to itself. Opening it fails with ELOOP, which tests an error other than
  // the two that mean "no file".
  ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
  struct Case {
    std::string path;
    const char* fault;  // nullptr: no file, the built-in defaults
  };
  // LoadIfPresent falls back to the defaults only for ENOENT and ENOTDIR. Any other failure to
  // open throws, so a broken path is not mistaken for a missing one.
  const Case cases[] = {
      {"/nonexistent/dir/deployment.json", nullptr},                // ENOENT
      {file.Path() + "/deployment.json", nullptr},                  // ENOTDIR
      {loop, "cannot be read: Too many levels of symbolic links"},  // any other error
      {file.Path(), nullptr},                                       // present: loaded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);

    std::string error;
    std::string source;
    try {
      source = DeploymentConfiguration::LoadIfPresent(c.path).Source();
    } catch (const ConfigurationError& e) {
      error = e.what();
    }

    if (c.fault == nullptr) {
      EXPECT_EQ(error, "");
      // When there is no file, the source is whatever a default-constructed configuration reports.
      // When the file exists, the source is its path.
      EXPECT_EQ(source, c.path == file.Path() ? file.Path() : DeploymentConfiguration().Source());
    } else {
      EXPECT_THAT(error, StartsWith(c.path + ": "));
      EXPECT_THAT(error, HasSubstr(c.fault));
    }
  }
  std::remove(loop.c_str());
}

TEST(DeploymentConfiguration, AnInvalidFileNamedByTheEnvironmentFailsTheLoad) {
  const TempFile file("{ \"instanceSpecifiers\": ");
  ::setenv(ara::com::internal::kConfigurationEnvironmentVariable, file.Path().c_str(), 1);

  // The variable is cleared right after the call, before the expectations. Because ErrorOf catches
  // the error, later tests never see the variable still set.
  const std::string error = ErrorOf([] { DeploymentConfiguration::LoadForProcess(); });
  ::unsetenv(ara::com::internal::kConfigurationEnvironmentVariable);

  EXPECT_THAT(error, StartsWith(file.Path() + ": not valid JSON"));
}

TEST(DeploymentConfiguration, AMissingFileNamedByTheEnvironmentFailsTheLoad) {
  ::setenv(ara::com::internal::kConfigurationEnvironmentVariable, "/nonexistent/deployment.json", 1);

  const std::string error = ErrorOf([] { DeploymentConfiguration::LoadForProcess(); });
  ::unsetenv(ara::com::internal::kConfigurationEnvironmentVariable);

  // Unlike LoadIfPresent, a file named by the environment variable must exist. A missing one is an
  // error and does not fall back to the defaults.
  EXPECT_THAT(error, StartsWith("/nonexistent/deployment.json: cannot be read"));
}

}  // namespace
