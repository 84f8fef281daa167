#pragma once
// Small rules shared by the material sources: what a group or property name
// may look like, how the source serializers flag JSON members they do not
// know (as skipped fields, which a JsonReportingHelper prints as warnings),
// and how image, enum and material type references of sources resolve.

#include <Lumora/RPI.Edit/Material/MaterialPipelineSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialTypeSourceData.h>
#include <Lumora/RPI.Reflect/Image/ImageAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Serialization/Json/JsonSerializationResult.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <rapidjson/document.h>

#include <cstdint>
#include <string_view>

namespace VQ
{
    class JsonDeserializerContext;
} // namespace VQ

namespace VQ::RPI::MaterialUtils
{
    //! A letter or "_" first, then letters, digits or "_"; never empty.
    bool IsValidName(std::string_view name);
    bool IsValidName(const VQ::Name& name);

    //! IsValidName, with an error in "MaterialUtils" when it fails.
    bool CheckIsValidPropertyName(std::string_view name);
    bool CheckIsValidGroupName(std::string_view name);

    //! Reports every member of `object` whose name is not one of the accepted
    //! names (exact, case-sensitive) as a skipped field, combining each report
    //! into `result`.
    void CheckForUnrecognizedJsonFields(const std::string_view* acceptedFieldNames, uint32_t acceptedFieldNameCount,
        const rapidjson::Value& object, VQ::JsonDeserializerContext& context, VQ::JsonSerializationResult::ResultCode& result);

    //! Reads the member "name" of a source object into `name`, or the older "id" where "name" is absent.
    VQ::JsonSerializationResult::ResultCode LoadNameOrLegacyId(
        VQStd::string& name, const rapidjson::Value& object, VQ::JsonDeserializerContext& context);

    enum class GetImageAssetResult
    {
        Empty, //!< no image path was given
        Found,
        Missing //!< a placeholder reference was made, with an error
    };

    //! The reference of an image a material source names: an attachment image for a path ending in
    //! "attimage", a streaming image otherwise; never left undefined.
    GetImageAssetResult GetImageAssetReference(
        VQ::Data::Asset<ImageAsset>& imageAsset, std::string_view materialSourceFilePath, const VQStd::string imageFilePath);

    //! Stores the enumerator's value as uint32_t; false, with an error, for a name the property does not list.
    bool ResolveMaterialPropertyEnumValue(
        const MaterialPropertyDescriptor* propertyDescriptor, const VQ::Name& enumName, MaterialPropertyValue& outResolvedValue);

    //! A string with a "." in it.
    bool LooksLikeImageFileReference(const MaterialPropertyValue& value);

    //! The source a generated ("_generated.materialtype") material type was made from; the path unchanged otherwise.
    VQStd::string PredictOriginalMaterialTypeSourcePath(const VQStd::string& materialTypeSourcePath);
    //! Where the generated material type of a source is placed in the project cache; empty for a source the asset system does not know.
    VQStd::string PredictIntermediateMaterialTypeSourcePath(const VQStd::string& materialTypeSourcePath);
    VQStd::string PredictIntermediateMaterialTypeSourcePath(const VQStd::string& referencingFilePath, const VQStd::string& materialTypePath);
    //! The predicted generated material type when that file exists; empty otherwise.
    VQStd::string GetIntermediateMaterialTypeSourcePath(const VQStd::string& materialTypeSourcePath);
    //! The generated material type when there is one, else the resolved source.
    VQStd::string GetFinalMaterialTypeSourcePath(const VQStd::string& referencingFilePath, const VQStd::string& materialTypePath);
    VQ::Outcome<VQ::Data::AssetId, void> GetFinalMaterialTypeAssetId(
        const VQStd::string& referencingFilePath, const VQStd::string& materialTypePath);

    //! Every file that JSON imports pulled into a document, for an asset builder's source dependencies.
    using ImportedJsonFiles = VQStd::unordered_set<VQ::IO::Path>;

    //! The most bytes a source file may have.
    constexpr std::size_t MaxSourceFileSize = 1048576;

    namespace Internal
    {
        //! Reads the document from the file when none is given; false, with an error, when it cannot.
        bool ReadSourceDocument(const VQStd::string& filePath, rapidjson::Document& document);
        //! Resolves the "$import" directives in place; false, with an error, when they do not all resolve.
        bool ResolveSourceImports(const VQStd::string& filePath, rapidjson::Document& document, ImportedJsonFiles* importedFiles);
        //! Loads the object with the reports counted; false, with an error, when the document is not an object, and
        //! false when an error was reported.
        bool LoadReported(const VQStd::string& filePath, void* object, const VQ::Uuid& typeId, const rapidjson::Value& document,
            bool* warningsReported = nullptr);
    } // namespace Internal

    //! Reads a source of type T with its JSON imports resolved (the document given, else the file); fails
    //! when the file cannot be read, the imports do not resolve or an error is reported, never for warnings.
    template<class SourceDataT>
    VQ::Outcome<SourceDataT, void> LoadJsonSourceDataWithImports(
        const VQStd::string& filePath, rapidjson::Document* document = nullptr, ImportedJsonFiles* importedFiles = nullptr)
    {
        rapidjson::Document ownDocument;
        if (!document)
        {
            if (!Internal::ReadSourceDocument(filePath, ownDocument))
            {
                return VQ::Outcome<SourceDataT, void>::Failure();
            }
            document = &ownDocument;
        }
        if (!Internal::ResolveSourceImports(filePath, *document, importedFiles))
        {
            return VQ::Outcome<SourceDataT, void>::Failure();
        }
        SourceDataT sourceData;
        if (!Internal::LoadReported(filePath, &sourceData, VQ::VqTypeInfo<SourceDataT>::Uuid(), *document))
        {
            return VQ::Outcome<SourceDataT, void>::Failure();
        }
        return VQ::Outcome<SourceDataT, void>::Success(std::move(sourceData));
    }

    //! Reads a `.materialtype` source with its imports, then upgrades its older layout and fills its UV enums.
    VQ::Outcome<MaterialTypeSourceData, void> LoadMaterialTypeSourceData(
        const VQStd::string& filePath, rapidjson::Document* document = nullptr, ImportedJsonFiles* importedFiles = nullptr);

    //! Reads a material pipeline source with its imports.
    VQ::Outcome<MaterialPipelineSourceData, void> LoadMaterialPipelineSourceData(
        const VQStd::string& filePath, rapidjson::Document* document = nullptr, ImportedJsonFiles* importedFiles = nullptr);

    //! Reads a `.material` source (the document given, else the file; no imports) and upgrades its older
    //! layout; fails on reported errors, and on warnings too when asked.
    VQ::Outcome<MaterialSourceData, void> LoadMaterialSourceData(
        const VQStd::string& filePath, const rapidjson::Value* document = nullptr, bool warningsAsErrors = false);
} // namespace VQ::RPI::MaterialUtils
