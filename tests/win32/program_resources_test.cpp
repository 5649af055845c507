// vorlin-desktop.exe's resources as Windows reads them from the built file, without running it:
// the icon Explorer shows, the version on the Details tab, and the manifest that the loader turns
// into the process's activation context.

#include "win32/ResourceIds.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int IconSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

std::wstring ProgramPath()
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (fs::path(self).parent_path() / VORLIN_DESKTOP_EXE).wstring();
}

unsigned U8(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); }
unsigned U16(std::string_view bytes, std::size_t at) { return U8(bytes, at) | U8(bytes, at + 1) << 8; }
std::uint32_t U32(std::string_view bytes, std::size_t at)
{
    return U16(bytes, at) | static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16;
}

// The program's file loaded as resources only: nothing of it runs.
class ProgramResources : public testing::Test {
protected:
    void SetUp() override
    {
        module_ = ::LoadLibraryExW(ProgramPath().c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot load " << fs::path(ProgramPath()).string() << ", error "
                                    << ::GetLastError();
    }
    void TearDown() override
    {
        if (module_ != nullptr)
            ::FreeLibrary(module_);
    }

    // The resource's bytes; empty when there is none.
    std::string_view Resource(LPCWSTR type, LPCWSTR name) const
    {
        HRSRC found = ::FindResourceW(module_, name, type);
        if (found == nullptr)
            return {};
        HGLOBAL loaded = ::LoadResource(module_, found);
        const auto* bytes = static_cast<const char*>(::LockResource(loaded));
        return bytes == nullptr ? std::string_view{}
                                : std::string_view(bytes, ::SizeofResource(module_, found));
    }

    HMODULE module_ = nullptr;
};

BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names)
{
    reinterpret_cast<std::vector<std::wstring>*>(names)->push_back(
        IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(name)) : name);
    return TRUE;
}

// Explorer shows the first icon group of the file; there is one, and the program's own code loads
// it by the same number.
TEST_F(ProgramResources, TheOnlyIconGroupIsTheProgramIcon)
{
    std::vector<std::wstring> groups;
    ::EnumResourceNamesW(module_, RT_GROUP_ICON, AddName, reinterpret_cast<LONG_PTR>(&groups));
    EXPECT_EQ(groups, std::vector<std::wstring>{L"#" + std::to_wstring(ProgramIconId)});
}

// The group names each size once, in true colour with alpha; each image is where the group says,
// Windows makes an icon of it at its size, and asked for a size Windows picks that image.
TEST_F(ProgramResources, IconGroupHoldsEachSizeWithAnImageWindowsReads)
{
    const std::string_view group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(ProgramIconId));
    ASSERT_GE(group.size(), 6u);
    EXPECT_EQ(U16(group, 2), 1u) << "an icon group, not a cursor";
    const std::size_t count = U16(group, 4);
    ASSERT_EQ(group.size(), 6 + 14 * count);

    std::multiset<int> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14 * i;
        const int size = U8(group, entry) == 0 ? 256 : static_cast<int>(U8(group, entry));
        SCOPED_TRACE("the " + std::to_string(size) + "-pixel image");
        sizes.insert(size);
        EXPECT_EQ(U8(group, entry + 1), U8(group, entry)) << "square";
        EXPECT_EQ(U16(group, entry + 6), 32u) << "bits per pixel";
        const unsigned id = U16(group, entry + 12);
        const std::string_view image = Resource(RT_ICON, MAKEINTRESOURCEW(id));
        ASSERT_EQ(image.size(), U32(group, entry + 8));

        HICON icon = ::CreateIconFromResourceEx(reinterpret_cast<PBYTE>(const_cast<char*>(image.data())),
                                                static_cast<DWORD>(image.size()), TRUE, 0x00030000, size,
                                                size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr) << "error " << ::GetLastError();
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        BITMAP colour{};
        ASSERT_NE(info.hbmColor, nullptr);
        ASSERT_NE(::GetObjectW(info.hbmColor, sizeof colour, &colour), 0);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        ::DestroyIcon(icon);

        EXPECT_EQ(::LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(const_cast<char*>(group.data())),
                                                TRUE, size, size, LR_DEFAULTCOLOR),
                  static_cast<int>(id));
    }
    EXPECT_EQ(sizes, std::multiset<int>(std::begin(IconSizes), std::end(IconSizes)));
}

// The version Explorer shows, read as Explorer reads it.
class ProgramVersion : public testing::Test {
protected:
    void SetUp() override
    {
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(ProgramPath().c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version, error " << ::GetLastError();
        info_.resize(size);
        ASSERT_TRUE(::GetFileVersionInfoW(ProgramPath().c_str(), 0, size, info_.data()));
    }

    const void* Value(const std::wstring& path, UINT* length)
    {
        void* value = nullptr;
        if (!::VerQueryValueW(info_.data(), path.c_str(), &value, length))
            return nullptr;
        return value;
    }

    std::vector<char> info_;
};

TEST_F(ProgramVersion, NumbersAreTheProjectVersion)
{
    // "1.0" is 1.0.0.0: the numbers missing from the project's version are zeros.
    std::vector<DWORD> expected;
    for (std::wstring_view rest = VORLIN_VERSION; !rest.empty();) {
        const std::size_t dot = std::min(rest.find(L'.'), rest.size());
        expected.push_back(std::stoul(std::wstring(rest.substr(0, dot))));
        rest.remove_prefix(std::min(dot + 1, rest.size()));
    }
    expected.resize(4, 0);

    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Value(L"\\", &length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, expected[0] << 16 | expected[1]);
    EXPECT_EQ(fixed->dwFileVersionLS, expected[2] << 16 | expected[3]);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(ProgramVersion, TextsAreInPolishAndNameTheProgram)
{
    UINT length = 0;
    const auto* translation = static_cast<const WORD*>(Value(L"\\VarFileInfo\\Translation", &length));
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(length, 2 * sizeof(WORD)) << "one language";
    EXPECT_EQ(translation[0], 0x0415) << "Polish";
    EXPECT_EQ(translation[1], 1200) << "Unicode";

    struct Case {
        const wchar_t* name;
        std::wstring value;
    };
    const Case cases[] = {
        {L"ProductName", L"Vorlin Desktop"},
        {L"FileDescription", L"Vorlin Desktop"},
        {L"OriginalFilename", L"vorlin-desktop.exe"},
        {L"CompanyName", L"The Vorlin Desktop developers"},
        // The holder as in LICENSE; the sign arrives only if the resource compiler read UTF-8.
        {L"LegalCopyright", L"Copyright \u00a9 2026 The Vorlin Desktop developers"},
        {L"FileVersion", VORLIN_VERSION},
        {L"ProductVersion", VORLIN_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fs::path(c.name).string());
        const auto* text = static_cast<const wchar_t*>(
            Value(L"\\StringFileInfo\\041504b0\\" + std::wstring(c.name), &length));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::wstring(text), c.value);
    }
}

// The manifest's element that contains `mark`, from its "<" to its end.
std::string ElementWith(std::string_view text, std::string_view mark)
{
    const std::size_t at = text.find(mark);
    if (at == std::string_view::npos)
        return {};
    const std::size_t begin = text.rfind('<', at);
    const std::size_t end = text.find('>', at);
    return std::string(text.substr(begin, end + 1 - begin));
}

TEST_F(ProgramResources, ManifestAsksForCommonControls6PerMonitorDpiAndNoElevation)
{
    const std::string_view manifest = Resource(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
    ASSERT_FALSE(manifest.empty()) << "no manifest";

    const std::string controls = ElementWith(manifest, "name=\"Microsoft.Windows.Common-Controls\"");
    EXPECT_NE(controls.find("<assemblyIdentity "), std::string::npos) << controls;
    EXPECT_NE(controls.find("version=\"6.0.0.0\""), std::string::npos) << controls;
    EXPECT_NE(controls.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos) << controls;
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
    EXPECT_NE(ElementWith(manifest, "<requestedExecutionLevel").find("level=\"asInvoker\""),
              std::string::npos);

    struct System {
        const char* name;
        const char* id;
    };
    const System systems[] = {
        {"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
        {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
        {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
        {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
    };
    for (const System& system : systems)
        EXPECT_NE(manifest.find("<supportedOS Id=\"" + std::string(system.id) + "\"/>"), std::string::npos)
            << system.name;
}

// The folder of the module that loading `name` gives here and now.
std::wstring ModuleFolderOf(const wchar_t* name)
{
    HMODULE module = ::LoadLibraryW(name);
    if (module == nullptr)
        return {};
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(module, path, MAX_PATH);
    ::FreeLibrary(module);
    return fs::path(path).parent_path().wstring();
}

// The loader's reading of the manifest, not ours: the activation context made from it gives the
// DPI settings as written and takes comctl32.dll from the assembly of version 6.
TEST(ProgramManifest, ActivationContextBringsCommonControls6)
{
    const std::wstring program = ProgramPath();
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program.c_str();
    request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    HANDLE context = ::CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "the manifest is refused, error " << ::GetLastError();

    // Each setting is looked for in the namespace of the Windows version that brought it.
    struct Setting {
        const wchar_t* space;
        const wchar_t* name;
        const wchar_t* value;
    };
    const Setting settings[] = {
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
         L"PerMonitorV2, PerMonitor"},
        {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(fs::path(setting.name).string());
        wchar_t value[64] = {};
        SIZE_T length = 0;
        ASSERT_TRUE(
            ::QueryActCtxSettingsW(0, context, setting.space, setting.name, value, std::size(value), &length))
            << "error " << ::GetLastError();
        EXPECT_EQ(std::wstring(value), setting.value);
    }

    // Within the context comctl32.dll comes from the side-by-side assembly of version 6, not from
    // the system folder. (Wine's build of it answers DllGetVersion with 5 even there, so the folder
    // is what tells.)
    const std::wstring system = ModuleFolderOf(L"comctl32.dll");
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(::ActivateActCtx(context, &cookie));
    const std::wstring redirected = ModuleFolderOf(L"comctl32.dll");
    ::DeactivateActCtx(0, cookie);
    ::ReleaseActCtx(context);
    EXPECT_NE(redirected, system);
    std::wstring folder = fs::path(redirected).filename().wstring();
    std::transform(folder.begin(), folder.end(), folder.begin(), ::towlower);
    EXPECT_NE(folder.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::wstring::npos)
        << fs::path(redirected).string();
}

}  // namespace
