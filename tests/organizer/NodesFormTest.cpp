/*
 * Checks the note editor dialog that edits the text of a sidebar label: how memo text becomes a
 * one-line note, how a click opens the dialog, what Save, Close and Escape do, and that saved
 * notes come back after the sidebar restarts. NoteEditingTest pairs a bare label with a form.
 * NoteAcrossRestartsTest builds whole sidebar assemblies over a temporary folder and a fake
 * platform, and resets the globals on each start.
 */
#include "organizer/NodesForm.h"

#include "app/SidebarAssembly.h"
#include "core/LFGlobals.h"
#include "shell/MainForm.h"
#include "tests/shell/FakeShellPlatform.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Lets googletest print a QString in a failure message as quoted text instead of raw bytes.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Table-driven check of noteFromMemo. Each break character becomes exactly one blank, so the note
// always has the memo's length: "a\r\nb" has 4 characters and gives "a  b", also 4.
TEST(NodesFormTest, LineBreaksBecomeOneBlankEach)
{
    const struct
    {
        const char* memo;
        const char* note;
    } cases[] = {
        {"a\r\nb\r\nc", "a  b  c"}, // CR and LF each give a blank
        {"a\nb\nc", "a b c"},       // what the editor itself produces for typed lines
        {"ends with a break\r\n", "ends with a break  "},
        {"  kept  as  is  ", "  kept  as  is  "}, // nothing trimmed
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NodesForm::noteFromMemo(QString::fromUtf8(c.memo)), QString::fromUtf8(c.note))
            << c.memo;
}

class NoteEditingTest : public ::testing::Test
{
protected:
    QPlainTextEdit* memo() { return m_form.findChild<QPlainTextEdit*>("NodeMemo"); }
    QPushButton* button(const char* name) { return m_form.findChild<QPushButton*>(name); }
    // Sends a synthetic left press and release at the widget's centre straight to it, so any
    // handler has run before click returns, with no event loop. The release reports no buttons
    // held, as a real release does.
    void click(QWidget* widget)
    {
        const QPoint middle = widget->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, middle, widget->mapToGlobal(middle),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, middle, widget->mapToGlobal(middle),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }

    QLabel m_nodeLabel{QStringLiteral("Put Your Text Here...")};
    // Declared after the label, so it is destroyed first and never outlives the label it was
    // attached to.
    NodesForm m_form;
};

TEST_F(NoteEditingTest, ClickOpensTheEditorModallyOnTheNote)
{
    m_form.attachNote(&m_nodeLabel);
    EXPECT_FALSE(m_form.isVisible());
    click(&m_nodeLabel);
    EXPECT_TRUE(m_form.isVisible());
    EXPECT_TRUE(m_form.isModal());
    EXPECT_EQ(m_form.windowTitle(), "Notes");
    EXPECT_EQ(m_form.size(), QSize(346, 229));
    EXPECT_EQ(memo()->toPlainText(), "Put Your Text Here...");
    EXPECT_EQ(button("Save")->text(), "Save");
    EXPECT_EQ(button("CloseForm")->text(), "Close");
}

TEST_F(NoteEditingTest, SaveTypedLinesAsOneLine)
{
    // Calling NodeLabelClick directly opens the editor on the label without attachNote.
    m_form.NodeLabelClick(&m_nodeLabel);
    memo()->setPlainText(QStringLiteral("a\nb\nc\n"));
    click(button("Save"));
    EXPECT_FALSE(m_form.isVisible());
    // The trailing LF of the typed text becomes the trailing blank.
    EXPECT_EQ(m_nodeLabel.text(), "a b c ");
}

TEST_F(NoteEditingTest, CloseDiscardsTheEditAndTheNextOpeningShowsTheNote)
{
    m_nodeLabel.setText(QStringLiteral("keep me"));
    m_form.NodeLabelClick(&m_nodeLabel);
    memo()->setPlainText(QStringLiteral("discarded"));
    click(button("CloseForm"));
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_EQ(m_nodeLabel.text(), "keep me");
    // Reopening reads the memo from the label again, so the discarded text does not come back.
    m_form.NodeLabelClick(&m_nodeLabel);
    EXPECT_EQ(memo()->toPlainText(), "keep me");
    m_form.reject(); // Escape: the same as Close
    EXPECT_EQ(m_nodeLabel.text(), "keep me");
}

class NoteAcrossRestartsTest : public ::testing::Test
{
protected:
    // Resets the globals before each start, so no values from an earlier sidebar stay in memory.
    // The INI path in the temporary folder is the same on every start.
    std::unique_ptr<SidebarAssembly> startSidebar()
    {
        m_globals = LFGlobals();
        return std::make_unique<SidebarAssembly>(
            m_globals, m_system, m_folder.filePath("lanternfly-desktop.INI"), m_fakes.platform());
    }
    static QLabel* nodeLabel(SidebarAssembly& sidebar)
    {
        return sidebar.window().findChild<QLabel*>(QStringLiteral("NodeLabel"));
    }

    TestFolder m_folder;
    FakeSystemInfo m_system{m_folder.filePath("lanternfly-desktop")};
    LFGlobals m_globals;
    FakeShellPlatform m_fakes;
};

TEST_F(NoteAcrossRestartsTest, FreshInstallShowsThePromptAndEditorOpensOnIt)
{
    m_folder.write("Temp.ini", {});
    auto sidebar = startSidebar();
    ASSERT_NE(nodeLabel(*sidebar), nullptr);
    EXPECT_EQ(nodeLabel(*sidebar)->text(), "Put Your Text Here...");
    // A note is text, never markup that could pull in pictures or links.
    EXPECT_EQ(nodeLabel(*sidebar)->textFormat(), Qt::PlainText);
    NodesForm form;
    form.NodeLabelClick(nodeLabel(*sidebar));
    EXPECT_EQ(form.findChild<QPlainTextEdit*>("NodeMemo")->toPlainText(), "Put Your Text Here...");
}

TEST_F(NoteAcrossRestartsTest, SavedNotesSurviveARestartEvenWhenEmpty)
{
    m_folder.write("Temp.ini", {});
    const struct
    {
        QString typed;
        QString expected;
    } cases[] = {{"first line\nsecond <b>line</b>", "first line second <b>line</b>"}, {"", ""}};
    // Each case saves through one sidebar, shuts it down, then reads the note in a new one. The
    // empty case checks that an empty note stays empty instead of turning back into the prompt.
    // The markup case checks that the tags are kept as typed text.
    for (const auto& [typed, expected] : cases) {
        {
            auto sidebar = startSidebar();
            NodesForm form;
            form.NodeLabelClick(nodeLabel(*sidebar));
            form.findChild<QPlainTextEdit*>("NodeMemo")->setPlainText(typed);
            form.SaveClick();
            EXPECT_EQ(nodeLabel(*sidebar)->text(), expected);
            // FormDestroy runs before the block ends, so the first sidebar is shut down before the
            // second one opens the same INI file.
            sidebar->FormDestroy();
        }
        auto restarted = startSidebar();
        EXPECT_EQ(nodeLabel(*restarted)->text(), expected);
    }
}

} // namespace
