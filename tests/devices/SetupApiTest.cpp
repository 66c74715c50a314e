#include <gtest/gtest.h>

#include "core/Modules.h"
#include "core/win/ApiBinding.h"
#include "core/win/Module.h"
#include "devices/DeviceModules.h"
#include "devices/SetupApi.h"

namespace zel {
namespace {

TEST(SetupApiBindingTest, ReferencesAreCountedAndTheLastUnloadEmptiesEveryPointer) {
  ASSERT_EQ(SetupApiRefCount(), 0);
  EXPECT_EQ(SetupApi().GetClassDevsExW, nullptr);
  ASSERT_TRUE(LoadSetupApi());
  const TSetupApiFns& api = SetupApi();
  EXPECT_NE(api.GetClassDevsExW, nullptr);
  EXPECT_NE(api.LoadClassIcon, nullptr);
  EXPECT_TRUE(LoadSetupApi());
  EXPECT_EQ(SetupApiRefCount(), 2);
  UnloadSetupApi();
  EXPECT_NE(api.DestroyDeviceInfoList, nullptr);
  UnloadSetupApi();
  EXPECT_EQ(SetupApiRefCount(), 0);
  EXPECT_EQ(api.GetClassDevsExW, nullptr);
  EXPECT_EQ(api.GetDeviceRegistryPropertyW, nullptr);
  EXPECT_THROW(RequireSetupApi(), std::exception);
}

TEST(SetupApiBindingTest, StartupAndExitCallsBalance) {
  // The start-up loader binds the setup API, then the configuration manager (which binds the
  // setup API once more); the two unloads at exit bring both back to nothing.
  LoadSetupApi();
  LoadConfigManagerApi();
  EXPECT_EQ(SetupApiRefCount(), 2);
  EXPECT_EQ(ConfigManagerApiRefCount(), 1);
  EXPECT_TRUE(ConfigManagerApiBound());
  UnloadSetupApi();
  UnloadConfigManagerApi();
  EXPECT_EQ(SetupApiRefCount(), 0);
  EXPECT_EQ(ConfigManagerApiRefCount(), 0);
  EXPECT_FALSE(ConfigManagerApiBound());
  EXPECT_EQ(SetupApi().EnumDeviceInfo, nullptr);
}

TEST(SetupApiBindingTest, ModuleLoaderBindsAndReleasesBoth) {
  TModuleHooks hooks;
  AddDeviceModuleHooks(hooks);
  LoadModules(hooks);
  EXPECT_EQ(SetupApiRefCount(), 2);
  EXPECT_NE(SetupApi().GetClassDevsExW, nullptr);
  EXPECT_TRUE(ConfigManagerApiBound());
  UnloadModules();
  EXPECT_EQ(SetupApiRefCount(), 0);
  EXPECT_EQ(SetupApi().GetClassDevsExW, nullptr);
  EXPECT_FALSE(ConfigManagerApiBound());
}

TEST(ApiBindingTest, OneMissingEntryLeavesNothingBound) {
  FARPROC present = nullptr, missing = nullptr;
  TApiBinding b(L"version.dll",
                {{"GetFileVersionInfoSizeW", &present}, {"NoSuchExportAnywhere", &missing}});
  EXPECT_FALSE(b.Load());
  EXPECT_EQ(present, nullptr);
  EXPECT_FALSE(b.Bound());
  // The reference stays counted: a second load reports success over an empty binding.
  EXPECT_EQ(b.RefCount(), 1);
  EXPECT_TRUE(b.Load());
  EXPECT_EQ(present, nullptr);
  b.Unload();
  b.Unload();
  EXPECT_EQ(b.RefCount(), 0);
}

TEST(ApiBindingTest, MissingLibraryAndUnloadWhileUnbound) {
  FARPROC slot = nullptr;
  TApiBinding b(L"no-such-library-here.dll", {{"Anything", &slot}});
  EXPECT_FALSE(b.Load());
  EXPECT_FALSE(b.Bound());
  b.Unload();
  b.Unload();
  EXPECT_LE(b.RefCount(), 0);
  EXPECT_FALSE(b.Bound());
  EXPECT_EQ(slot, nullptr);
}

TEST(ApiBindingTest, LibraryBesideTheProgramIsNotTaken) {
  const wchar_t kPlanted[] = L"zelplant.dll";
  FARPROC slot = nullptr;
  TApiBinding b(kPlanted, {{"ZelPlantedProbe", &slot}});
  EXPECT_FALSE(b.Load());
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(b.FileName(), L"");
  b.Unload();

  // The trap is live: a load by bare name takes the planted library, and the folder check
  // tells that it came from the wrong place. Without both, the checks above could not fail.
  TModule bare(LoadLibraryW(kPlanted));
  ASSERT_TRUE(bare.IsLoaded());
  EXPECT_NE(bare.Entry("ZelPlantedProbe"), nullptr);
  EXPECT_FALSE(IsInSystemFolder(bare.FileName())) << bare.FileName();
}

TEST(ApiBindingTest, EveryOptionalModuleComesFromTheSystemFolder) {
  TModuleHooks hooks;
  AddDeviceModuleHooks(hooks);
  LoadModules(hooks);
  const std::wstring files[] = {SetupApiFileName(), ConfigManagerApiFileName(),
                                RestoreModuleFileName()};
  for (const std::wstring& file : files) EXPECT_TRUE(IsInSystemFolder(file)) << file;
  UnloadModules();
  EXPECT_EQ(RestoreModuleFileName(), L"");
  EXPECT_EQ(SetupApiFileName(), L"");
}

}  // namespace
}  // namespace zel
