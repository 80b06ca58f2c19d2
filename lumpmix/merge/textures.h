#pragma once
// The merged texture tables (TEXTURE1, and TEXTURE2 where there is one): the
// main WAD's textures, then those of each PWAD with their patch references
// renumbered into the merged patch-name index; a later definition of a name
// replaces the earlier one in either table. One pair of tables per run; the
// functions below work on the selected one (TEXTURE1's unless said).

#include <cstdint>
#include <functional>

struct WadFile;

inline constexpr std::int32_t TexturesMaxCount = 8192;
inline constexpr std::int32_t TextureMaxSize = 4096;
inline constexpr std::int32_t TextureMaxPatches = 256;
inline constexpr std::int32_t TextureMaxOrigin = 4096;
inline constexpr std::int32_t TextureRecordSize = 22;
inline constexpr std::int32_t TexturePatchRefSize = 10;

enum class TextureList : int { First = 0, Second = 1 }; // TEXTURE1, TEXTURE2

// Empty, loaded tables, TEXTURE1's selected.
void TexturesInit();
// Selects the table the functions below work on.
void TexturesSelect(TextureList list);
// Adds the textures of TEXTURE1 data. With PNAMES data (size above 0) the
// patch numbers refer to it and are renumbered through PnamesAdd; without,
// they are taken as indexes of the loaded patch-name index. Data is copied.
void TexturesParse(const void* textureData, std::int32_t textureSize, const void* pnamesData,
                   std::int32_t pnamesSize);
// Appends a texture, which becomes current and replaces earlier ones of its name.
void TextureAdd(const char* name, std::int16_t width, std::int16_t height);
// Appends a patch reference to the current texture.
void TexturePatchAdd(std::int16_t patch, std::int16_t x, std::int16_t y);
// Writes the live textures as a TEXTURE1 entry at the output's write
// position and returns its size; textures without patches are dropped. An
// empty table is written as a list of no textures.
std::int32_t TexturesWrite(WadFile& output);
// The number of textures added so far, replaced ones included: the textures
// a later TexturesParse adds are those from this number on.
std::int32_t TexturesAdded();
// Warns about each patch that `present` does not find of a texture
// TexturesWrite would write, among those added from `from` on, naming both;
// returns how many there were.
std::int32_t TexturesWarnMissingPatches(std::int32_t from,
                                        const std::function<bool(const char* patch)>& present);
// What TexturesWrite will write for the table as it stands, exactly.
std::int32_t TexturesWriteSize();
// The most TexturesWrite will write for the table as it stands.
std::int64_t TexturesWriteBound();
void TexturesFree();
// Back to the start-of-run state (nothing loaded); for tests.
void TexturesReset();

// An empty, loaded table (as TexturesInit) for as long as the scope lives,
// freed when it goes. Renumbered patch references go into the patch-name
// index, so the scope lives inside a PnamesScope.
class TexturesScope {
  public:
    TexturesScope();
    ~TexturesScope();
    TexturesScope(const TexturesScope&) = delete;
    TexturesScope& operator=(const TexturesScope&) = delete;
};
