// Editing, erasing and the properties of registry cells, on a copy of Wine's prefix-a: the value
// written is read back from a fresh reading of the files.
#include <gtest/gtest.h>

#include <functional>

#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"
#include "support/test_paths.h"
#include "viewwin/ks_form.h"

namespace qorda {
namespace {

const std::string kHarbor = "{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}";
const std::string kHarborKey = std::string(kDefaultBaseKey) + "\\" + kHarbor;

// A host whose input box can act while it is open (another program changing the value).
class Host : public ScriptedUiHost {
  public:
    std::function<void()> whileAsking;
    std::vector<std::string> initials;  // what each input box offered
    std::string inputBox(std::string_view prompt, std::string_view title, std::string_view initial) override {
        initials.emplace_back(initial);
        if (whileAsking) whileAsking();
        return ScriptedUiHost::inputBox(prompt, title, initial);
    }
};

struct Requested : ViewWindowObserver {
    std::vector<std::string> views;  // "computer|definition|data variable"
    void viewRequested(KSForm&, const std::string& computer, const std::string& definition,
                       const std::string& dataVariable) override {
        views.push_back(computer + "|" + definition + "|" + dataVariable);
    }
};

class EditValue : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
            tree.copy(test::testdata("wine/prefix-a") + "/" + f, std::string("prefix/") + f);
        context.computers().setLocalRegistryLocation(tree.path("prefix"));
    }
    // The Installed view, filled, with the current cell on Harbor Tools' column headed header.
    void openInstalled(const std::string& header = "Version") {
        view = std::make_unique<KSForm>(ui, settings, context, &requested);
        view->Load();
        view->Resize();
        select(rowOf("Harbor Tools"), columnOf(header));
    }
    int columnOf(const std::string& header) const {
        for (int c = 0; c < view->grid().Cols(); ++c)
            if (view->grid().TextMatrix(0, c) == header) return c;
        return -1;
    }
    int rowOf(const std::string& name) const {
        for (int r = 1; r < view->grid().Rows(); ++r)
            if (view->grid().TextMatrix(r, 1) == name) return r;
        return -1;
    }
    void select(int row, int col) {
        Grid& g = view->grid();
        g.setRow(row);
        g.setCol(col);
        g.setRowSel(row);
        g.setColSel(col);
    }
    std::string cell() const { return view->grid().TextMatrix(view->grid().Row(), view->grid().Col()); }
    // The value as a fresh reading of the files has it.
    std::string stored(const std::string& name) const {
        Computers fresh;
        fresh.setLocalRegistryLocation(tree.path("prefix"));
        return GetRegValue(fresh, "", 0, kHarborKey, name);
    }

    test::TempTree tree{"edit_value"};
    Host ui;
    ViewSettings settings;
    AppContext context;
    Requested requested;
    std::unique_ptr<KSForm> view;
};

TEST_F(EditValue, WritesTheAnswerAndShowsIt) {
    openInstalled();
    ASSERT_EQ(cell(), "2.4.1");
    ui.queueInput("2.4.2");
    view->EditFile(2);
    ASSERT_EQ(ui.shown().size(), 1u);  // no question: the cell shows what the registry holds
    EXPECT_EQ(ui.shown()[0].title, "Edit registry data");
    // A key path of more than 50 characters shows on two lines, cut after 41.
    EXPECT_EQ(ui.shown()[0].text, "Data for " + kHarborKey.substr(0, 41) + "..\r.. " + kHarborKey.substr(41) +
                                      "\\\rValue:\r   DisplayVersion");
    EXPECT_EQ(ui.initials, std::vector<std::string>{"2.4.1"});
    EXPECT_EQ(cell(), "2.4.2");
    EXPECT_EQ(stored("DisplayVersion"), "2.4.2");

    // An empty answer (Cancel) or the same text writes nothing.
    for (const char* answer : {"", "2.4.2"}) {
        ui.queueInput(answer);
        view->EditFile(2);
    }
    EXPECT_EQ(ui.messages().size(), 0u);
    EXPECT_EQ(stored("DisplayVersion"), "2.4.2");
}

TEST_F(EditValue, AShownTextThatIsNotTheValueAsksFirst) {
    openInstalled();
    view->grid().setTextMatrix(view->grid().Row(), view->grid().Col(), "9.9");
    ui.queueAnswer(MsgAnswer::Cancel);
    view->EditFile(2);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.shown()[0].title, "Edit registry data");
    EXPECT_EQ(ui.messages()[0].rfind(
                  "The displayed text does not reflect the current value in the registry. \r\n", 0),
              0u);
    EXPECT_EQ(ui.initials.size(), 0u);  // cancelled before the input box
    // Confirmed: the input box offers the value read just now.
    ui.queueAnswer(MsgAnswer::Ok);
    ui.queueInput("3.0");
    view->EditFile(2);
    EXPECT_EQ(ui.initials, std::vector<std::string>{"2.4.1"});
    EXPECT_EQ(stored("DisplayVersion"), "3.0");
}

TEST_F(EditValue, AValueChangedWhileAskingIsLeftAlone) {
    openInstalled();
    ui.whileAsking = [this] {
        PutRegValue(context.computers(), "", 0, kHarborKey, "DisplayVersion", "2.4.1", "5.0");
    };
    ui.queueInput("2.4.2");
    view->EditFile(2);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("Error 33: ", 0), 0u) << ui.messages()[0];
    EXPECT_EQ(ui.messages()[0].back(), '\n');  // the system's text ends with a line break
    EXPECT_EQ(cell(), "2.4.1");
    EXPECT_EQ(stored("DisplayVersion"), "5.0");
}

TEST_F(EditValue, CellsThatAreNotValuesAreNotEdited) {
    openInstalled();
    struct {
        int col;
        const char* why;
    } cases[] = {{0, "row number"}, {2, "match column"}};
    for (const auto& c : cases) {
        select(rowOf("Harbor Tools"), c.col);
        ui.queueInput("x");
        view->EditFile(2);
        view->DelkeyPressed();
        EXPECT_EQ(ui.shown().size(), 0u) << c.why;
        ui.dropQueuedInputs();
    }
    // A transposed table has no registry values under it.
    KSForm t(ui, settings, context);
    ASSERT_TRUE(t.transpose(*view));
    t.grid().setRow(2);
    t.grid().setCol(2);
    ui.queueInput("x");
    t.EditFile(2);
    t.EditFile(1);
    EXPECT_EQ(ui.shown().size(), 0u);
}

TEST_F(EditValue, EraseAsksAndRemovesTheValue) {
    openInstalled("Publisher");
    ui.queueAnswer(MsgAnswer::Cancel);
    view->DelkeyPressed();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.shown()[0].title, "Delete source data");
    EXPECT_EQ(ui.messages()[0],
              "Registry key: \r" + kHarborKey + "\r\rValue: \rPublisher = Harbor Labs\r\rErase value?");
    EXPECT_EQ(stored("Publisher"), "Harbor Labs");
    ui.queueAnswer(MsgAnswer::Ok);
    view->DelkeyPressed();
    EXPECT_EQ(cell(), "");
    EXPECT_EQ(stored("Publisher"), std::string(kUnreadableValue));
    // An empty cell, or a selection of more than one cell, is not erased.
    view->DelkeyPressed();
    select(rowOf("Harbor Tools"), columnOf("Version"));
    view->grid().setColSel(columnOf("Publisher"));
    view->DelkeyPressed();
    EXPECT_EQ(ui.messages().size(), 2u);
}

TEST_F(EditValue, EraseOfATextThatIsNotTheValueFails) {
    openInstalled("Publisher");
    view->grid().setTextMatrix(view->grid().Row(), view->grid().Col(), "Someone else");
    ui.queueAnswer(MsgAnswer::Ok);
    view->DelkeyPressed();
    EXPECT_EQ(ui.messages().back(), "Error: 33");
    EXPECT_EQ(cell(), "Someone else");
    EXPECT_EQ(stored("Publisher"), "Harbor Labs");
}

TEST_F(EditValue, PropertiesOfAnIdentifierOpenTheViewOfItsKind) {
    // An identifier in a data column (the key column itself takes no action): msi.dll's class has
    // an in-process server.
    view = std::make_unique<KSForm>(ui, settings, context, &requested);
    view->setDefinition("HKLM\\Software\\Classes\\CLSID,01,01,Classes,|200,<key>,Key|200,@,Name", "");
    view->Load();
    view->Resize();
    const std::string clsid = "{000C1090-0000-0000-C000-000000000046}";
    int row = -1;
    for (int r = 1; r < view->grid().Rows(); ++r)
        if (view->grid().TextMatrix(r, 1) == clsid) row = r;
    ASSERT_GT(row, 0);
    select(row, 2);
    view->grid().setTextMatrix(row, 2, clsid);
    view->EditFile(1);
    EXPECT_EQ(requested.views, std::vector<std::string>{"|4|" + clsid});
    // An identifier no key knows opens nothing.
    view->grid().setTextMatrix(row, 2, "{00000000-0000-0000-0000-000000000000}");
    view->EditFile(1);
    EXPECT_EQ(requested.views.size(), 1u);
}

}  // namespace
}  // namespace qorda
