/*
 * Creates, opens, edits and saves text layers, and keeps one live registered layer per real path.
 * Opening resolves an identifier to a real path, looks it up in a mutex-guarded registry, and only
 * on a miss reads, checks and parses the bytes before registering the result. Content hangs from a
 * pseudo-root prim spec, which also carries the layer's metadata; sublayer paths and offsets sit
 * in two parallel vectors. Replacing content or changing sublayer paths bumps the composition
 * revision. Failures to create, open, import or write a layer post an error and return null or
 * false.
 */
#include <pxr/usd/sdf/layer.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/ar/packageUtils.h>
#include <pxr/usd/sdf/compositionRevision.h>
#include <pxr/usd/sdf/fileRead.h>
#include <pxr/usd/sdf/textFormat.h>
#include <pxr/usd/sdf/zipFile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

namespace pxr
{
    namespace
    {
        // The weak pointers let a layer die with its last user, so an entry may be expired and has
        // to be locked or tested before use. The mutex guards the map.
        struct LayerRegistry
        {
            std::mutex mutex;
            std::map<std::string, std::weak_ptr<SdfLayer>> byRealPath;
        };

        LayerRegistry& GetLayerRegistry()
        {
            // Stays allocated for good, because a layer held by a static object is destroyed at
            // exit and its destructor still needs the registry.
            static LayerRegistry* r = new LayerRegistry;
            return *r;
        }

        // Makes the path absolute against the working directory and folds "." and ".." by text
        // alone: "/a/b/../x.usda" becomes "/a/x.usda". The file need not exist, which CreateNew
        // relies on, and symbolic links are not followed. Returns an empty string on failure.
        std::string RealPathOf(const std::string& identifier)
        {
            std::error_code ec;
            std::filesystem::path p = std::filesystem::absolute(identifier, ec);
            if (ec)
            {
                return std::string();
            }
            return p.lexically_normal().string();
        }

        // Returns the extension with its dot and in lower case, so "Robot.USDA" gives ".usda".
        std::string ExtensionOf(const std::string& path)
        {
            std::string ext = std::filesystem::path(path).extension().string();
            for (char& c : ext)
            {
                // std::tolower is undefined for negative values other than EOF, and a plain char
                // may be negative for bytes above 127, hence the step through unsigned char.
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return ext;
        }

        bool IsTextExtension(const std::string& ext) { return ext == ".usda" || ext == ".usd"; }

        // Reads a layer's file; fills error, naming the layer, when it cannot.
        bool ReadFile(const std::string& identifier, const std::string& path, std::string& out, std::string& error)
        {
            switch (Sdf_ReadRegularFile(path, out))
            {
            case Sdf_FileReadResult::Read:
                return true;
            case Sdf_FileReadResult::NotRegular:
                error = "Cannot open layer '" + identifier + "': not a regular file";
                return false;
            case Sdf_FileReadResult::Failed:
                break;
            }
            error = "Cannot open layer '" + identifier + "': the file cannot be read";
            return false;
        }

        // Checks that a file's bytes are a text layer; fills error otherwise.
        bool CheckTextLayer(const std::string& path, const std::string_view bytes, std::string& error)
        {
            // A packaged file is judged by its own name: taken as a whole, "a.usdz[b.usdc]" has
            // the extension ".usdc]", which would not match the test below.
            const std::string name = ArIsPackageRelativePath(path) ? ArSplitPackageRelativePathInner(path).second : path;
            // The leading bytes count as well as the extension, since a .usd file may hold either
            // text or binary. Content shorter than eight bytes just gives a shorter view, which
            // compares unequal.
            if (bytes.substr(0, 8) == "PXR-USDC" || ExtensionOf(name) == ".usdc")
            {
                error = path + ": binary .usdc layers cannot be read (only .usda text layers are supported)";
                return false;
            }
            if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4))
            {
                error = path + ": a zip archive is not a text layer";
                return false;
            }
            return true;
        }

        // The real path of a layer: the absolute file path, or for a layer in
        // a .usdz package the package's absolute path with the packaged file
        // ("/a/robot.usdz[robot.usda]"); a package alone names its first file.
        // Fills bytes with the layer's text when asked to.
        bool ResolveLayer(const std::string& identifier, std::string& realPath, std::string* bytes, std::string& error)
        {
            std::string package = identifier;
            std::string packaged;
            if (ArIsPackageRelativePath(identifier))
            {
                // Splits at the outermost package, so "a.usdz[b.usdz[c.usda]]" leaves
                // "b.usdz[c.usda]" as the packaged part, which is itself package-relative and gets
                // refused.
                std::tie(package, packaged) = ArSplitPackageRelativePathOuter(identifier);
                if (ArIsPackageRelativePath(packaged))
                {
                    error = identifier + ": packages nested in packages cannot be read";
                    return false;
                }
            }
            else if (ExtensionOf(identifier) != ".usdz")
            {
                // A plain path is opened only when its bytes are wanted, so Find also works for a
                // layer that was created but not saved yet.
                realPath = RealPathOf(identifier);
                if (realPath.empty())
                {
                    error = "Cannot open layer '" + identifier + "': the path cannot be made absolute";
                    return false;
                }
                if (bytes && !ReadFile(identifier, realPath, *bytes, error))
                {
                    return false;
                }
                return true;
            }
            const std::string realPackage = RealPathOf(package);
            SdfZipFile zip = SdfZipFile::Open(realPackage);
            if (!zip.IsValid())
            {
                error = "Cannot open layer '" + identifier + "': " + zip.GetError();
                return false;
            }
            if (packaged.empty())
            {
                const std::vector<std::string> names = zip.GetFileNames();
                if (names.empty())
                {
                    error = "Cannot open layer '" + identifier + "': the package holds no files";
                    return false;
                }
                // When robot.usda is the first file, "/a/robot.usdz" and
                // "/a/robot.usdz[robot.usda]" end at the same real path and so share one registry
                // entry.
                packaged = names.front();
            }
            std::string_view data;
            if (!zip.GetFile(packaged, &data))
            {
                error = "Cannot open layer '" + identifier + "': the package holds no file '" + packaged + "'";
                return false;
            }
            realPath = ArJoinPackageRelativePath(realPackage, packaged);
            if (bytes)
            {
                // The view does not own its characters, so they are copied out while the zip
                // object still exists.
                bytes->assign(data);
            }
            return true;
        }
    } // namespace

    // Only builds the object; CreateNew and FindOrOpen do the registering. An empty realPath marks
    // a layer that stays out of the registry. The pseudo-root exists from here on, so the metadata
    // accessors and path lookups use it without a null check.
    SdfLayer::SdfLayer(std::string identifier, std::string realPath)
        : _identifier(std::move(identifier))
        , _realPath(std::move(realPath))
        , _pseudoRoot(std::make_shared<SdfPrimSpec>(this, SdfPath::AbsoluteRootPath(), SdfSpecifierDef, TfToken()))
    {
    }

    SdfLayer::~SdfLayer()
    {
        if (_realPath.empty())
        {
            return;
        }
        LayerRegistry& r = GetLayerRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.byRealPath.find(_realPath);
        // Weak pointers to this layer have expired by the time its destructor runs. An entry that
        // is still live belongs to another layer registered for the same path, and erasing it
        // would let that file be opened a second time.
        if (it != r.byRealPath.end() && it->second.expired())
        {
            r.byRealPath.erase(it);
        }
    }

    // Registers an empty layer in memory; nothing reaches the disk until it is saved or exported.
    // The conflict test covers only layers alive in this process, so an existing file does not
    // prevent creation, and an expired entry is simply replaced.
    SdfLayerRefPtr SdfLayer::CreateNew(const std::string& identifier)
    {
        const std::string ext = ExtensionOf(identifier);
        if (!IsTextExtension(ext))
        {
            TfPostError("Cannot create layer '" + identifier + "': only .usda and .usd text layers can be written");
            return nullptr;
        }
        const std::string realPath = RealPathOf(identifier);
        if (realPath.empty())
        {
            TfPostError("Cannot create layer '" + identifier + "': the path cannot be made absolute");
            return nullptr;
        }
        LayerRegistry& r = GetLayerRegistry();
        // Held from the lookup to the insertion, so two threads cannot both create a layer for one
        // path.
        std::lock_guard lock(r.mutex);
        auto it = r.byRealPath.find(realPath);
        if (it != r.byRealPath.end() && !it->second.expired())
        {
            TfPostError("A layer already exists with identifier '" + identifier + "'");
            return nullptr;
        }
        SdfLayerRefPtr layer(new SdfLayer(identifier, realPath));
        r.byRealPath[realPath] = layer;
        return layer;
    }

    // Looks for a layer that is already open and never posts an error. A package path still opens
    // the archive, because the packaged file's name is needed for the real path.
    SdfLayerRefPtr SdfLayer::Find(const std::string& identifier)
    {
        std::string realPath;
        std::string error;
        if (!ResolveLayer(identifier, realPath, nullptr, error))
        {
            return nullptr;
        }
        LayerRegistry& r = GetLayerRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.byRealPath.find(realPath);
        return it == r.byRealPath.end() ? nullptr : it->second.lock();
    }

    // Reading and parsing happen outside the registry lock, so a slow file does not hold up other
    // threads; that is why the registry is searched again before registering. A layer keeps the
    // identifier it was first opened with, and later callers who spell the same path differently
    // get that same layer.
    SdfLayerRefPtr SdfLayer::FindOrOpen(const std::string& identifier)
    {
        if (SdfLayerRefPtr open = Find(identifier))
        {
            return open;
        }
        std::string realPath;
        std::string bytes;
        std::string error;
        if (!ResolveLayer(identifier, realPath, &bytes, error) || !CheckTextLayer(realPath, bytes, error))
        {
            TfPostError(error);
            return nullptr;
        }
        // Has to be declared before the lock below. If another thread's layer wins, locals are
        // destroyed in reverse order, so the mutex is released before this layer's destructor
        // locks it. With the order swapped, one thread would lock the mutex twice.
        SdfLayerRefPtr layer(new SdfLayer(identifier, realPath));
        if (!Sdf_ReadTextLayer(bytes, identifier, *layer, error))
        {
            TfPostError(error);
            return nullptr;
        }
        LayerRegistry& r = GetLayerRegistry();
        std::lock_guard lock(r.mutex);
        // Another thread may have opened it meanwhile: keep one layer per file.
        auto it = r.byRealPath.find(realPath);
        if (it != r.byRealPath.end())
        {
            if (SdfLayerRefPtr other = it->second.lock())
            {
                return other;
            }
        }
        r.byRealPath[realPath] = layer;
        return layer;
    }

    // Numbers layers across the whole process: a first call with the tag "scratch" gives
    // "anon:0:scratch", and a second without a tag gives "anon:1". The empty real path keeps them
    // out of the registry, so Find cannot return them.
    SdfLayerRefPtr SdfLayer::CreateAnonymous(const std::string& tag)
    {
        static std::atomic<unsigned> counter{ 0 };
        const std::string id = "anon:" + std::to_string(counter++) + (tag.empty() ? std::string() : ":" + tag);
        return SdfLayerRefPtr(new SdfLayer(id, std::string()));
    }

    std::string SdfLayer::GetDisplayName() const
    {
        return IsAnonymous() ? _identifier : std::filesystem::path(_identifier).filename().string();
    }

    bool SdfLayer::ExportToString(std::string* out) const
    {
        // Gathers the text locally, so a failed write leaves the caller's string as it was.
        std::string text;
        std::string error;
        if (!Sdf_WriteTextLayer(*this, [&](std::string_view piece) { text.append(piece); }, nullptr, error))
        {
            TfPostError("Cannot write layer '" + _identifier + "': " + error);
            return false;
        }
        *out = std::move(text);
        return true;
    }

    bool SdfLayer::Export(const std::string& filename, const std::string& comment) const
    {
        if (!IsTextExtension(ExtensionOf(filename)))
        {
            TfPostError("Cannot export to '" + filename + "': only .usda and .usd text layers can be written");
            return false;
        }
        // Written beside the target and renamed over it once complete, so a
        // failed write never leaves a damaged file in place of a good one.
        const std::string partial = filename + ".partial";
        std::string error;
        bool written = false;
        {
            // Written through the descriptor so that a failure keeps the
            // system's reason: a full disk or a file-size limit must read as
            // "No space left on device" or "File too large", not as nothing.
            const int out = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (out < 0)
            {
                TfPostError("Cannot write file '" + filename + "': " + std::strerror(errno));
                return false;
            }
            // Keeps the first system error. Once it is set, drain writes nothing more and only
            // empties the buffer, while the layer writer runs on to its end without being told.
            int failure = 0;
            std::string buffer;
            const auto drain = [&]() {
                std::size_t done = 0;
                while (failure == 0 && done < buffer.size())
                {
                    // A write may take only part of the data: with 100 bytes pending and 60
                    // accepted, the next pass sends the other 40 from offset 60. An interrupted
                    // write adds nothing to done and is tried again.
                    const ssize_t count = ::write(out, buffer.data() + done, buffer.size() - done);
                    if (count < 0 && errno != EINTR)
                    {
                        failure = errno;
                    }
                    done += count > 0 ? static_cast<std::size_t>(count) : 0;
                }
                buffer.clear();
            };
            const bool ok = Sdf_WriteTextLayer(
                *this,
                [&](std::string_view piece) {
                    // Small pieces are collected to save system calls. The size is tested after
                    // the append, so the buffer can exceed 64 KiB by part of a piece.
                    buffer.append(piece);
                    if (buffer.size() >= 64 * 1024)
                    {
                        drain();
                    }
                },
                comment.empty() ? nullptr : &comment, error);
            // Sends what is left below the 64 KiB mark; without this the end of the layer would be
            // missing from the file.
            drain();
            // Some file systems report a delayed write error only on close, so its result counts
            // too, unless an earlier failure already gives the reason.
            if (::close(out) != 0 && failure == 0 && errno != EINTR)
            {
                failure = errno;
            }
            written = ok && failure == 0;
            if (!ok)
            {
                error = "Cannot write layer '" + filename + "': " + error;
            }
            else if (!written)
            {
                error = "Cannot write file '" + filename + "': " + std::strerror(failure);
            }
        }
        std::error_code ec;
        if (written)
        {
            std::filesystem::rename(partial, filename, ec);
            if (!ec)
            {
                return true;
            }
            // The message is built before the clean-up, because remove reuses ec and would
            // overwrite the reason for the failed rename.
            error = "Cannot write file '" + filename + "': " + ec.message();
        }
        std::filesystem::remove(partial, ec);
        TfPostError(error);
        return false;
    }

    bool SdfLayer::Save() const
    {
        if (IsAnonymous())
        {
            TfPostError("Cannot save anonymous layer '" + _identifier + "'");
            return false;
        }
        if (ArIsPackageRelativePath(_realPath))
        {
            TfPostError("Cannot save layer '" + _identifier + "': layers inside .usdz packages are read-only");
            return false;
        }
        // Uses the absolute real path rather than the identifier, so a change of working directory
        // since opening does not redirect the save.
        return Export(_realPath);
    }

    // Layer metadata such as the default prim goes too, since it is stored on the pseudo-root
    // being replaced. Both sublayer vectors are emptied together to keep their lengths equal.
    void SdfLayer::Clear()
    {
        _pseudoRoot = std::make_shared<SdfPrimSpec>(this, SdfPath::AbsoluteRootPath(), SdfSpecifierDef, TfToken());
        _subLayerPaths.clear();
        _subLayerOffsets.clear();
        Sdf_BumpCompositionRevision();
    }

    // Parses into a fresh root while holding on to the old one. Clear swaps the root instead of
    // emptying it, so the old tree stays intact and putting the pointer back undoes a failed read.
    bool SdfLayer::ImportFromString(const std::string& text)
    {
        SdfPrimSpecHandle oldRoot = _pseudoRoot;
        std::vector<std::string> oldPaths = _subLayerPaths;
        std::vector<SdfLayerOffset> oldOffsets = _subLayerOffsets;
        Clear();
        std::string error;
        if (!Sdf_ReadTextLayer(text, _identifier, *this, error))
        {
            _pseudoRoot = oldRoot;
            _subLayerPaths = std::move(oldPaths);
            _subLayerOffsets = std::move(oldOffsets);
            // Needed in addition to the bump in Clear: a stage may have composed from the partly
            // read content in between and must drop that result.
            Sdf_BumpCompositionRevision();
            TfPostError(error);
            return false;
        }
        return true;
    }

    // Replaces the content only. The layer keeps its identifier and real path, so a later Save
    // writes to the layer's own file and not to filename. The name is opened as a plain file path,
    // without package resolution.
    bool SdfLayer::Import(const std::string& filename)
    {
        std::string bytes;
        std::string error;
        if (!ReadFile(filename, filename, bytes, error))
        {
            TfPostError(error);
            return false;
        }
        if (!CheckTextLayer(filename, bytes, error))
        {
            TfPostError(error);
            return false;
        }
        return ImportFromString(bytes);
    }

    SdfPrimSpecHandle SdfLayer::GetPrimAtPath(const SdfPath& path) const
    {
        if (!path.IsAbsolutePath() || path.IsPropertyPath())
        {
            return nullptr;
        }
        // One name after the other along the path's text, which for a valid
        // absolute prim path holds nothing but names between slashes.
        SdfPrimSpecHandle prim = _pseudoRoot;
        const std::string& text = path.GetString();
        // For "/World/Arm" (10 characters) the first slash after start 1 is at 6, giving "World";
        // from 7 none is found, so the minimum yields 10 and "Arm", and start 11 ends the loop.
        // For "/" the loop never runs and the pseudo-root is returned.
        for (std::size_t start = 1; start < text.size();)
        {
            const std::size_t slash = std::min(text.find('/', start), text.size());
            prim = prim->GetChild(TfToken(text.substr(start, slash - start)));
            if (!prim)
            {
                return nullptr;
            }
            start = slash + 1;
        }
        return prim;
    }

    SdfPropertySpecHandle SdfLayer::GetPropertyAtPath(const SdfPath& path) const
    {
        if (!path.IsPropertyPath())
        {
            return nullptr;
        }
        SdfPrimSpecHandle prim = GetPrimAtPath(path.GetPrimPath());
        return prim ? prim->GetProperty(path.GetNameToken()) : nullptr;
    }

    SdfAttributeSpecHandle SdfLayer::GetAttributeAtPath(const SdfPath& path) const
    {
        SdfPropertySpecHandle p = GetPropertyAtPath(path);
        // static_pointer_cast checks nothing at run time, so the spec's own kind has to be tested
        // first. A relationship at this path gives null, and GetRelationshipAtPath mirrors the
        // rule.
        return p && p->IsAttribute() ? std::static_pointer_cast<SdfAttributeSpec>(p) : nullptr;
    }

    SdfRelationshipSpecHandle SdfLayer::GetRelationshipAtPath(const SdfPath& path) const
    {
        SdfPropertySpecHandle p = GetPropertyAtPath(path);
        return p && !p->IsAttribute() ? std::static_pointer_cast<SdfRelationshipSpec>(p) : nullptr;
    }

    TfToken SdfLayer::GetDefaultPrim() const { return _pseudoRoot->GetFieldAs<TfToken>(TfToken("defaultPrim")); }

    void SdfLayer::SetDefaultPrim(const TfToken& name)
    {
        // An empty name is passed on as an empty VtValue, not as a value holding an empty token.
        // The other metadata setters treat empty strings and dictionaries the same way.
        _pseudoRoot->SetField(TfToken("defaultPrim"), name.IsEmpty() ? VtValue() : VtValue(name));
    }

    std::string SdfLayer::GetDocumentation() const { return _pseudoRoot->GetFieldAs<std::string>(TfToken("doc")); }

    void SdfLayer::SetDocumentation(const std::string& doc)
    {
        _pseudoRoot->SetField(TfToken("doc"), doc.empty() ? VtValue() : VtValue(doc));
    }

    std::string SdfLayer::GetComment() const { return _pseudoRoot->GetFieldAs<std::string>(TfToken("comment")); }

    void SdfLayer::SetComment(const std::string& comment)
    {
        _pseudoRoot->SetField(TfToken("comment"), comment.empty() ? VtValue() : VtValue(comment));
    }

    VtDictionary SdfLayer::GetCustomLayerData() const
    {
        return _pseudoRoot->GetFieldAs<VtDictionary>(TfToken("customLayerData"));
    }

    void SdfLayer::SetCustomLayerData(const VtDictionary& data)
    {
        _pseudoRoot->SetField(TfToken("customLayerData"), data.empty() ? VtValue() : VtValue(data));
    }

    void SdfLayer::SetSubLayerPaths(const std::vector<std::string>& paths)
    {
        _subLayerPaths = paths;
        // Resets the offsets even of paths that were in the list before, so a caller who wants to
        // keep them must set them again afterwards.
        _subLayerOffsets.assign(paths.size(), SdfLayerOffset());
        Sdf_BumpCompositionRevision();
    }

    void SdfLayer::InsertSubLayerPath(const std::string& path, int index)
    {
        // A negative or too large index appends: with two paths, index 1 inserts between them,
        // while -1 and 5 both become 2, the end.
        const std::size_t at = index < 0 || static_cast<std::size_t>(index) > _subLayerPaths.size()
                                   ? _subLayerPaths.size()
                                   : static_cast<std::size_t>(index);
        // Path and offset go in at the same position, since entry i of one vector belongs to entry
        // i of the other.
        _subLayerPaths.insert(_subLayerPaths.begin() + static_cast<std::ptrdiff_t>(at), path);
        _subLayerOffsets.insert(_subLayerOffsets.begin() + static_cast<std::ptrdiff_t>(at), SdfLayerOffset());
        Sdf_BumpCompositionRevision();
    }

    void SdfLayer::SetSubLayerOffset(const SdfLayerOffset& offset, int index)
    {
        // An index outside the list is ignored without an error.
        if (index >= 0 && static_cast<std::size_t>(index) < _subLayerOffsets.size())
        {
            _subLayerOffsets[static_cast<std::size_t>(index)] = offset;
        }
    }

    // Walks down from the pseudo-root and creates only what is missing: for "/World/Arm" with
    // World present, just Arm is added. New specs are overs, which hold opinions without defining
    // the prim, and existing specs keep their specifier. If a step fails, null is returned but
    // ancestors created before it remain in the layer.
    SdfPrimSpecHandle SdfCreatePrimInLayer(const SdfLayerHandle& layer, const SdfPath& primPath)
    {
        if (!layer || !primPath.IsAbsolutePath() || !primPath.IsPrimPath())
        {
            return nullptr;
        }
        SdfPrimSpecHandle prim = layer->GetPseudoRoot();
        for (const SdfPath& prefix : primPath.GetPrefixes())
        {
            SdfPrimSpecHandle child = prim->GetChild(prefix.GetNameToken());
            if (!child)
            {
                child = SdfPrimSpec::New(prim, prefix.GetName(), SdfSpecifierOver);
                if (!child)
                {
                    return nullptr;
                }
            }
            prim = child;
        }
        return prim;
    }
} // namespace pxr
