#pragma once

// Where an engine project keeps its parts, relative to the project folder. Shared by the
// engine of the Linux program and the Windows build, so both find the same files.
namespace zoda::engine::layout {

inline constexpr char kAssetsFolder[] = "zedud_assets";
inline constexpr char kIcuDataFile[] = "icudtl.dat";
inline constexpr char kApplicationLibrary[] = "app.so";
// No preference for a GPU, and the engine's default UI-thread policy.
inline constexpr int kGpuPreference = 0;
inline constexpr int kUiThreadPolicy = 0;

// Fills a project for its folder; inFolder(name) is the path of one part in the folder, with
// the platform's separator.
template <typename Project, typename InFolder>
void describeProject(Project& project, InFolder inFolder) {
    project.assetsPath = inFolder(kAssetsFolder);
    project.icuDataPath = inFolder(kIcuDataFile);
    project.aotLibraryPath = inFolder(kApplicationLibrary);
    project.gpuPreference = kGpuPreference;
    project.uiThreadPolicy = kUiThreadPolicy;
}

}  // namespace zoda::engine::layout
