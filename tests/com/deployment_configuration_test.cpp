// Reading the deployment configuration: valid files map specifiers and
// instances, broken ones give an error naming the file and the fault.
#include "deployment_configuration.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ara::com::runtime::ConfigurationError;
using ara::com::runtime::DeploymentConfiguration;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::StartsWith;

// A file in the test's temporary directory, removed afterwards.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    char pattern[] = "/tmp/ara_com_config_XXXXXX";
    const int fd = ::mkstemp(pattern);
    path_ = pattern;
    ::close(fd);
    std::ofstream(path_) << content;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ConfigurationError& error) {
    return error.what();
  }
  return "no error";
}

TEST(DeploymentConfiguration, DefaultsAcceptEveryInstanceOverTheDdsBindingOnLoopbackInDomainZero) {
  const DeploymentConfiguration sut;

  EXPECT_EQ(sut.AcceptedInstances("dpc_sm/dpc_sm/DM2SMRPort"), std::nullopt);
  EXPECT_EQ(sut.BindingFor("/any/Service", "1"), "dds");
  EXPECT_THAT(sut.BindingsOf("/any/Service"), ElementsAre("dds"));
  EXPECT_EQ(sut.Source(), "built-in defaults");
  EXPECT_EQ(sut.Settings().domainId, 0u);
  EXPECT_THAT(sut.Settings().interfaces, IsEmpty());
  EXPECT_THAT(sut.Settings().peers, IsEmpty());
}

TEST(DeploymentConfiguration, PassesTheDdsSettingsToTheBindings) {
  const auto sut = DeploymentConfiguration::Parse(R"({
    "dds": {"domainId": 232, "interfaces": ["veth0", "10.213.0.1"], "peers": ["10.213.0.1", "10.213.0.2"]}
  })", "net.json");

  EXPECT_EQ(sut.Settings().source, "net.json");
  EXPECT_EQ(sut.Settings().domainId, 232u);
  EXPECT_THAT(sut.Settings().interfaces, ElementsAre("veth0", "10.213.0.1"));
  EXPECT_THAT(sut.Settings().peers, ElementsAre("10.213.0.1", "10.213.0.2"));
}

TEST(DeploymentConfiguration, TheInProcessBindingStaysSelectable) {
  const auto sut = DeploymentConfiguration::Parse(R"({"defaultBinding": "in-process"})", "local.json");

  EXPECT_EQ(sut.BindingFor("/any/Service", "1"), "in-process");
}

TEST(DeploymentConfiguration, MapsSpecifiersToInstanceIdentifiersAndInstancesToBindings) {
  const auto sut = DeploymentConfiguration::Parse(R"({
    "defaultBinding": "in-process",
    "instanceSpecifiers": {
      "dpc_sm/dpc_sm/DM2SMRPort": ["1"],
      "dpc_sm/dpc_sm/VED2SMRPort": ["1", "2"]
    },
    "serviceInstances": [
      {"service": "/tavrin/ap/Service/instance/DPCService", "instance": "2", "binding": "network"}
    ]
  })", "deployment.json");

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
  EXPECT_EQ(sut.Settings().domainId, 0u);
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
      {R"({"defaultBinding": 3})", "\"defaultBinding\" must be a non-empty string"},
      {R"({"defaultBinding": ""})", "\"defaultBinding\" must be a non-empty string"},
      {R"({"instanceSpecifiers": []})", "\"instanceSpecifiers\" must be an object"},
      {R"({"instanceSpecifiers": {"a/b": []}})", "instance specifier \"a/b\" must map to a non-empty list"},
      {R"({"instanceSpecifiers": {"a/b": "1"}})", "instance specifier \"a/b\" must map to a non-empty list"},
      {R"({"instanceSpecifiers": {"a/b": [1]}})", "each instance identifier of instance specifier \"a/b\""},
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
      {R"({"dds": 7})", "\"dds\" must be an object"},
      {R"({"dds": {"domain": 7}})", "unknown key \"domain\" in \"dds\""},
      {R"({"dds": {"domainId": -1}})", "\"domainId\" must be an integer from 0 to 232"},
      {R"({"dds": {"domainId": 233}})", "\"domainId\" must be an integer from 0 to 232"},
      {R"({"dds": {"domainId": 1.5}})", "\"domainId\" must be an integer from 0 to 232"},
      {R"({"dds": {"domainId": "1"}})", "\"domainId\" must be an integer from 0 to 232"},
      {R"({"dds": {"domainId": 18446744073709551615}})", "\"domainId\" must be an integer from 0 to 232"},
      {R"({"dds": {"interfaces": "lo", "peers": ["127.0.0.1"]}})", "\"interfaces\" must be a list"},
      {R"({"dds": {"interfaces": [""], "peers": ["127.0.0.1"]}})", "each entry of \"dds\": \"interfaces\""},
      {R"({"dds": {"peers": [1]}})", "each entry of \"dds\": \"peers\""},
      {R"({"dds": {"interfaces": ["eth0"]}})", "\"interfaces\" needs \"peers\""},
      {R"({"dds": {"interfaces": ["lo\"/>"], "peers": ["127.0.0.1"]}})", "interface \"lo\"/>\" is not a plain"},
      {R"({"dds": {"peers": ["host.example"]}})", "peer \"host.example\" is not an IP address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);

    const std::string error = ErrorOf([&] { DeploymentConfiguration::Parse(c.text, "/etc/broken.json"); });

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);

    const std::string error = ErrorOf([&] { DeploymentConfiguration::LoadFile(c.path); });

    EXPECT_THAT(error, StartsWith(c.path + ": "));
    EXPECT_THAT(error, HasSubstr(c.fault));
  }
}

TEST(DeploymentConfiguration, OnlyAPathThatDoesNotExistMeansNoFile) {
  const TempFile file("{}");
  const std::string loop = file.Path() + ".loop";  // a link to itself: ELOOP
  ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
  struct Case {
    std::string path;
    const char* fault;  // nullptr: no file, the built-in defaults
  };
  const Case cases[] = {
      {"/nonexistent/dir/deployment.json", nullptr},                  // ENOENT
      {file.Path() + "/deployment.json", nullptr},                    // ENOTDIR
      {loop, "cannot be read: Too many levels of symbolic links"},    // any other error
      {file.Path(), nullptr},                                         // present: loaded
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
  ::setenv(ara::com::runtime::kConfigurationEnvironmentVariable, file.Path().c_str(), 1);

  const std::string error = ErrorOf([] { DeploymentConfiguration::LoadForProcess(); });
  ::unsetenv(ara::com::runtime::kConfigurationEnvironmentVariable);

  EXPECT_THAT(error, StartsWith(file.Path() + ": not valid JSON"));
}

TEST(DeploymentConfiguration, AMissingFileNamedByTheEnvironmentFailsTheLoad) {
  ::setenv(ara::com::runtime::kConfigurationEnvironmentVariable, "/nonexistent/deployment.json", 1);

  const std::string error = ErrorOf([] { DeploymentConfiguration::LoadForProcess(); });
  ::unsetenv(ara::com::runtime::kConfigurationEnvironmentVariable);

  EXPECT_THAT(error, StartsWith("/nonexistent/deployment.json: cannot be read"));
}

}  // namespace
