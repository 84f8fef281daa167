#pragma once
// The reading side of one model file: the one object every reader of the
// document walk is handed. It fills the model it was given and keeps, as its
// own state, only what the reading needs besides: the files the model
// includes, the content it leaves out, the request to stop, and where in the
// document it stands (ReadingScope), so that an element reader needs nothing
// but the element, the reader and the pose of the enclosing frames.

#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/MjcfToUsd/Read/MjcfIncludes.h>
#include <Importer/MjcfToUsd/Read/MjcfLeftOut.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tinyxml2
{
    class XMLElement;
}

namespace mujoco
{
    struct MJCFModel;

    //! Where in the document the reader stands: what every element reader
    //! takes from the reader besides the model.
    struct ReadingScope
    {
        //! Reading the children of a body, of worldbody, or a default class.
        enum class Place
        {
            Body,
            World,
            Defaults,
        };

        //! The class of an element that names none: the class a default reads
        //! into, else the childclass of the nearest enclosing body or frame that
        //! has one, else the model's default class.
        std::string className;
        Place place = Place::Body;
        //! The body whose children are read; empty in worldbody and the defaults.
        std::string bodyName;
        //! Appended to every name an element gives itself: the separator and
        //! number of each enclosing replicate copy, innermost first.
        std::string nameSuffix;
        //! The copies the enclosing replicates make together.
        std::int64_t copies = 1;

        //! Elements of default classes and of worldbody get no generated names.
        bool NamesElements() const { return place == Place::Body; }
        //! name followed by nameSuffix when the element names itself.
        void Suffix(const tinyxml2::XMLElement& element, std::string& name) const;
    };

    class MJCFReader
    {
    public:
        //! The model and the options outlive the reader.
        MJCFReader(MJCFModel& model, ImportConfig& config);
        MJCFReader(const MJCFReader&) = delete;
        MJCFReader& operator=(const MJCFReader&) = delete;
        ~MJCFReader();

        //! Reads the model file and its includes into the model. Whatever stops
        //! the reading throws MJCFError (MjcfError.h) naming the file, and the
        //! line and element where they are known: a file that does not load as
        //! XML or has no element ("Load mjcf failed: ..."), a folder part of
        //! 2048 bytes or more, and every refusal of the element readers.
        void read(const std::string& path);

        MJCFModel& model() const { return m_model; }
        ImportConfig& config() const { return m_config; }
        //! What the readers leave out of the model, each element reported as met.
        LeftOutContent& leftOut() { return m_leftOut; }
        const LeftOutContent& leftOut() const { return m_leftOut; }
        //! The files the model includes, loaded once each while it is read.
        IncludedFiles& includedFiles();

        //! Asked now and then while the model is read and converted (at bodies
        //! and geoms): once it answers true, the work ends at once with an
        //! MJCFError. The pipeline answers whether MuJoCo has refused the model
        //! meanwhile, since nothing read would be kept then. Unset: never asked.
        void setStopRequest(std::function<bool()> stopRequested);
        //! Throws when the stop request answers true; it is asked at every 64th call only.
        void throwIfStopRequested();

        //! Where the reader stands now.
        const ReadingScope& scope() const { return m_scope; }
        //! Puts the reader into a scope until the returned object goes, which
        //! gives the reader back the scope it had, also when a reader throws.
        class [[nodiscard]] EnteredScope
        {
        public:
            EnteredScope(const EnteredScope&) = delete;
            EnteredScope& operator=(const EnteredScope&) = delete;
            ~EnteredScope();

        private:
            friend class MJCFReader;
            EnteredScope(MJCFReader& reader, ReadingScope scope);
            MJCFReader& m_reader;
            ReadingScope m_outer;
        };
        EnteredScope enter(ReadingScope scope);

    private:
        MJCFModel& m_model;
        ImportConfig& m_config;
        LeftOutContent m_leftOut;
        std::unique_ptr<IncludedFiles> m_includedFiles;
        std::function<bool()> m_stopRequested;
        std::uint32_t m_stopChecks = 0;
        ReadingScope m_scope;
    };
} // namespace mujoco
