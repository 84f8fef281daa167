#pragma once
// SdfLayer: one scene-description document: layer metadata, sublayers and a
// tree of prim specs, read from and written to .usda text. Layers opened or
// created from a file are registered by their real path while alive, so the
// same file is one layer; CreateNew refuses a path whose layer is open.

#include <pxr/base/tf/refPtr.h>
#include <pxr/base/vt/dictionary.h>
#include <pxr/usd/sdf/layerOffset.h>
#include <pxr/usd/sdf/primSpec.h>

#include <string>
#include <vector>

namespace pxr
{
    class SdfLayer;
    using SdfLayerRefPtr = TfRefPtr<SdfLayer>;
    using SdfLayerHandle = TfRefPtr<SdfLayer>;

    class SdfLayer : public std::enable_shared_from_this<SdfLayer>
    {
    public:
        ~SdfLayer();
        SdfLayer(const SdfLayer&) = delete;
        SdfLayer& operator=(const SdfLayer&) = delete;

        // A new empty layer for the file; null (with an error) when a layer of
        // that file is open or the extension is not a writable text format.
        static SdfLayerRefPtr CreateNew(const std::string& identifier);
        // The open layer of that file, or the file read; null with an error
        // naming the file (and line) when it cannot be read.
        static SdfLayerRefPtr FindOrOpen(const std::string& identifier);
        static SdfLayerRefPtr Find(const std::string& identifier);
        static SdfLayerRefPtr CreateAnonymous(const std::string& tag = std::string());

        const std::string& GetIdentifier() const { return _identifier; }
        // The absolute, normalised file path; empty for anonymous layers.
        const std::string& GetRealPath() const { return _realPath; }
        std::string GetDisplayName() const;
        bool IsAnonymous() const { return _realPath.empty(); }

        // Writes the layer to its file. False (with an error) for anonymous layers
        // or when the file cannot be written.
        bool Save() const;
        // Writes the layer to another file; the comment, when given, replaces
        // the layer comment in that file.
        bool Export(const std::string& filename, const std::string& comment = std::string()) const;
        bool ExportToString(std::string* out) const;
        // Replaces the content by the parsed text; on a parse error the layer
        // is unchanged and the error is posted.
        bool ImportFromString(const std::string& text);
        // Replaces the content by that of the file.
        bool Import(const std::string& filename);
        void Clear();

        SdfPrimSpecHandle GetPseudoRoot() const { return _pseudoRoot; }
        std::vector<SdfPrimSpecHandle> GetRootPrims() const { return _pseudoRoot->GetNameChildren(); }
        SdfPrimSpecHandle GetPrimAtPath(const SdfPath& path) const;
        SdfPropertySpecHandle GetPropertyAtPath(const SdfPath& path) const;
        SdfAttributeSpecHandle GetAttributeAtPath(const SdfPath& path) const;
        SdfRelationshipSpecHandle GetRelationshipAtPath(const SdfPath& path) const;

        // Layer metadata.
        TfToken GetDefaultPrim() const;
        void SetDefaultPrim(const TfToken& name);
        std::string GetDocumentation() const;
        void SetDocumentation(const std::string& doc);
        std::string GetComment() const;
        void SetComment(const std::string& comment);
        VtDictionary GetCustomLayerData() const;
        void SetCustomLayerData(const VtDictionary& data);
        bool HasField(const TfToken& name) const { return _pseudoRoot->HasField(name); }
        const VtValue& GetField(const TfToken& name) const { return _pseudoRoot->GetField(name); }
        void SetField(const TfToken& name, const VtValue& value) { _pseudoRoot->SetField(name, value); }

        const std::vector<std::string>& GetSubLayerPaths() const { return _subLayerPaths; }
        void SetSubLayerPaths(const std::vector<std::string>& paths);
        void InsertSubLayerPath(const std::string& path, int index = -1);
        const std::vector<SdfLayerOffset>& GetSubLayerOffsets() const { return _subLayerOffsets; }
        void SetSubLayerOffset(const SdfLayerOffset& offset, int index);
        std::size_t GetNumSubLayerPaths() const { return _subLayerPaths.size(); }

    private:
        SdfLayer(std::string identifier, std::string realPath);
        static SdfLayerRefPtr _Register(SdfLayerRefPtr layer);

        std::string _identifier;
        std::string _realPath;
        SdfPrimSpecHandle _pseudoRoot;
        std::vector<std::string> _subLayerPaths;
        std::vector<SdfLayerOffset> _subLayerOffsets;

        friend class Sdf_TextReader;
        friend class Sdf_TextLayerWriter;
    };

    // Creates the prim spec at the path and any missing ancestors as "over"
    // specs; returns the existing spec when there is one.
    SdfPrimSpecHandle SdfCreatePrimInLayer(const SdfLayerHandle& layer, const SdfPath& primPath);
} // namespace pxr
