/*
 * Feeds bad input to the text layer reader and to the calls that open and create layers, and
 * checks that each refusal posts an error naming the source and, for parse errors, the line. The
 * reader tests go through one helper that parses into an anonymous layer and hands back the first
 * error as a string, so they need no files. The layer tests work on real files in a temporary
 * folder, because they check paths, binary content and saving. Messages are compared by substring,
 * so text around the expected part may change without breaking a test.
 */
#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/sdf/layer.h>

#include <Common/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
    using namespace pxr;

    // Returns an empty string only when the import succeeds. A failed import that posts nothing
    // gives a placeholder instead, so a silent failure can't pass for success in callers that test
    // for emptiness. The mark is created after the layer, so only errors from the import are
    // collected, and the first one is returned.
    std::string ParseError(const std::string& text)
    {
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("bad.usda");
        TfErrorMark mark;
        if (layer->ImportFromString(text))
        {
            return std::string();
        }
        const std::vector<std::string> errors = mark.GetErrors();
        return errors.empty() ? std::string("<no error posted>") : errors.front();
    }

    TEST(SdfTextReader, MalformedLayersNameFileLineAndWhatWasExpected)
    {
        struct Case
        {
            const char* text;
            // Follows directly on the layer name, so it starts with the colon and line number:
            // "bad.usda" + ":4: expected..." must appear unbroken in the message.
            const char* error;
        };
        const Case cases[] = {
            { "", ":1: expected the header '#usda 1.0'" },
            { "#usda 2.0\n", ":1: expected the header '#usda 1.0'" },
            { "#usda 1.0\nfoo", ":2: expected a prim (def, over or class), found 'foo'" },
            { "#usda 1.0\ndef \"A\"\n{\n    float a = (1, 2)\n}\n", ":4: expected a number, found '('" },
            { "#usda 1.0\ndef \"A\"\n{\n    float3 a = (1, 2)\n}\n", ":4: expected ',', found ')'" },
            { "#usda 1.0\ndef \"A\"\n{\n    floot a = 1\n}\n", ":4: expected a value type name or 'rel', found 'floot'" },
            { "#usda 1.0\ndef \"A\"\n{\n", ":4: expected '}' to close prim /A" },
            { "#usda 1.0\ndef \"A\" (\n    bogus = 1\n)\n{\n}\n", ":3: expected a metadata field of this spec, found 'bogus'" },
            { "#usda 1.0\ndef \"A\"\n{\n    string s = \"open\n}\n", ":4: expected the closing \" before the end of the line" },
            { "#usda 1.0\ndef \"A\"\n{\n}\ndef \"A\"\n{\n}\n", ":5: prim '/A' is defined twice" },
            { "#usda 1.0\ndef \"1A\"\n{\n}\n", ":2: expected a valid prim name" },
            { "#usda 1.0\ndef \"A\"\n{\n    int i = 99999999999\n}\n", ":4: expected an integer in range" },
            { "#usda 1.0\ndef \"A\"\n{\n    rel r = </a b>\n}\n", ":4: expected a valid path" },
            { "#usda 1.0\ndef \"A\"\n{\n    float a\n    double a = 1\n}\n", ":5: attribute '/A.a' is declared as float and as double" },
            { "#usda 1.0\n(\n    prepend upAxis = \"Z\"\n)\n", ":3: field 'upAxis' is not a list and takes no list edit" },
            { "#usda 1.0\n/* never closed\n", ":2: expected '*/' to close the comment" },
            { "#usda 1.0\ndef \"A\" (\n    references = @a.usda@<.b>\n)\n{\n}\n", ":3: expected a prim path as the target" },
            // Neither form of asset path spans lines, as neither is written so.
            { "#usda 1.0\ndef \"A\"\n{\n    asset a = @one\nline@\n}\n", ":4: expected the closing @ of the asset path" },
            { "#usda 1.0\ndef \"A\"\n{\n    asset a = @@@one@\nline@@@\n}\n", ":4: expected the closing @@@ of the asset path" },
            // \@@@ is an escaped @@@, not the closing.
            { "#usda 1.0\ndef \"A\"\n{\n    asset a = @@@open\\@@@\n}\n", ":4: expected the closing @@@ of the asset path" },
        };
        for (const Case& c : cases)
        {
            const std::string error = ParseError(c.text);
            EXPECT_NE(error.find(std::string("bad.usda") + c.error), std::string::npos)
                << "text: " << c.text << "\nerror: " << error;
        }
    }

    TEST(SdfTextReader, TruncatedAndCorruptedInputFailsCleanly)
    {
        const std::string good = "#usda 1.0\n(\n    defaultPrim = \"A\"\n    subLayers = [@x.usda@ (offset = 1)]\n)\n"
                                 "def Xform \"A\" (\n    prepend references = [@r.usda@</R> (customData = {\n"
                                 "        int k = 1\n    })]\n)\n{\n    float3[] p = [(1, 2, 3)]\n"
                                 "    float t.timeSamples = {\n        1: 2,\n    }\n    rel r = [</A>]\n"
                                 "    def \"B\"\n    {\n        string s = \"\"\"x\"\"\"\n    }\n}\n";
        // The intact text has to parse first, or the failures counted below would say nothing
        // about truncation.
        ASSERT_EQ(ParseError(good), "");
        int failures = 0;
        // Stops one short of the full size, so the complete text is never among the prefixes.
        for (std::size_t n = 0; n < good.size(); ++n)
        {
            const std::string error = ParseError(good.substr(0, n));
            if (!error.empty())
            {
                ++failures;
                EXPECT_NE(error.find("bad.usda:"), std::string::npos) << error;
            }
            std::string flipped = good;
            // The mask is not zero, so the byte always changes. A quote (0x22) becomes 'x' (0x78)
            // and a line break (0x0a) becomes 'P' (0x50), which breaks the structure as well as
            // the values.
            flipped[n] = static_cast<char>(flipped[n] ^ 0x5a);
            ParseError(flipped); // must not crash; may or may not parse
        }
        // Not every prefix has to fail, since one can end where a layer is complete, such as just
        // before the last line break.
        EXPECT_GT(failures, static_cast<int>(good.size()) * 3 / 4);
    }

    TEST(SdfTextReader, DeepNestingIsRefusedWithoutExhaustingTheStack)
    {
        std::string text = "#usda 1.0\n";
        for (int i = 0; i < 100000; ++i)
        {
            text += "def \"A\" {\n";
        }
        // The limit itself is left out of the match, so it can be changed without touching this
        // test. The braces are never closed, so a reader without a limit would recurse 100000
        // levels before it could report anything else.
        EXPECT_NE(ParseError(text).find("nested more than"), std::string::npos);
        std::string dict = "#usda 1.0\n(\n    customLayerData = {\n";
        for (int i = 0; i < 100000; ++i)
        {
            dict += "dictionary d = {\n";
        }
        // Dictionaries nest within metadata rather than as prims, so their depth needs a check of
        // its own.
        EXPECT_NE(ParseError(dict).find("nested more than"), std::string::npos);
    }

    TEST(SdfLayer, OpenNamesTheFileForBinaryAndMissingLayers)
    {
        const VqTest::TempFolder folder("usd-layer-open-");
        const std::filesystem::path& dir = folder.Path();
        const std::string usdc = (dir / "mesh.usdc").string();
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before the layer is opened.
        std::ofstream(usdc, std::ios::binary) << "PXR-USDC" << std::string(80, '\0');
        const std::string bad = (dir / "bad.usda").string();
        std::ofstream(bad) << "#usda 1.0\ndef \"A\"\n{\n    int x = 1.5\n}\n";
        struct Case
        {
            std::string path;
            std::string error;
        };
        const Case cases[] = {
            { usdc, usdc + ": binary .usdc layers cannot be read" },
            { bad, bad + ":4: expected an integer in range" },
            { (dir / "missing.usda").string(), "missing.usda': the file cannot be read" },
        };
        for (const Case& c : cases)
        {
            TfErrorMark mark;
            EXPECT_FALSE(SdfLayer::FindOrOpen(c.path));
            // Asserted, not expected, because front() on an empty list is undefined.
            ASSERT_FALSE(mark.IsClean());
            EXPECT_NE(mark.GetErrors().front().find(c.error), std::string::npos) << mark.GetErrors().front();
        }
    }

    TEST(SdfLayer, CreateNewRefusesAnOpenLayerAndSaveWritesTheFile)
    {
        const VqTest::TempFolder folder("usd-layer-save-");
        const std::filesystem::path& dir = folder.Path();
        const std::string path = (dir / "a.usda").string();
        {
            SdfLayerRefPtr layer = SdfLayer::CreateNew(path);
            ASSERT_TRUE(layer);
            EXPECT_EQ(layer->GetRealPath(), path);
            {
                // The first layer is still held here, which is what makes the second CreateNew
                // fail.
                TfErrorMark mark;
                EXPECT_FALSE(SdfLayer::CreateNew(path));
                EXPECT_FALSE(mark.IsClean());
            }
            layer->SetDefaultPrim(TfToken("A"));
            SdfPrimSpec::New(layer->GetPseudoRoot(), "A", SdfSpecifierDef, "Xform");
            ASSERT_TRUE(layer->Save());
            EXPECT_EQ(SdfLayer::FindOrOpen(path), layer);
        }
        // The block above has released its reference, so this is meant to read the saved file
        // instead of finding the layer in memory.
        SdfLayerRefPtr reopened = SdfLayer::FindOrOpen(path);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->GetDefaultPrim(), TfToken("A"));
        EXPECT_EQ(reopened->GetPrimAtPath(SdfPath("/A"))->GetTypeName(), TfToken("Xform"));
    }
} // namespace
