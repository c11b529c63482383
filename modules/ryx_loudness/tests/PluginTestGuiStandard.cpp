/*
 * Shows the progress of the queued tests as a table that is fed from several threads. The runner's
 * callbacks change the rows under the runner mutex, then ask for a refresh, which reaches the
 * message thread as a command message and makes the table read the rows again. A test is known by
 * its id, while its row can move when the table is sorted, so `rowOfId` translates between the two
 * and must be rebuilt whenever the order changes. The mutex is not recursive: release it before
 * calling anything that makes the table query its model.
 */
#include <ryx_loudness/tests/PluginTestGuiStandard.h>

#include <ryx_loudness/framework/PluginResources.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace test_table
{
constexpr int initialWidth = 800;
constexpr int initialHeight = 420;
constexpr float textHeight = 13.0f;

/** The embedded monospaced text font at `height` (the platform's monospaced font when the
    product embeds none). */
juce::Font monospacedFont(float height)
{
    // Built once, on the first call, and shared by later calls; only the height is applied each
    // time. A missing resource is remembered as a null pointer, which leads to the platform font
    // below.
    static const juce::Typeface::Ptr typeface = []
    {
        const PluginResource font = PluginResources::find("plex_mono_semibold_ttf");
        return font.exists()
                   ? juce::Typeface::createSystemTypefaceFor(font.data, static_cast<size_t>(font.size))
                   : juce::Typeface::Ptr();
    }();
    if (typeface != nullptr)
        return juce::Font(typeface).withHeight(height);
    return juce::Font(juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
}
} // namespace test_table

PluginTestGuiStandard::PluginTestGuiStandard()
    : textFont(test_table::monospacedFont(test_table::textHeight))
{
    setSize(test_table::initialWidth, test_table::initialHeight);
    addAndMakeVisible(table, 0);
    table.setBounds(0, 0, test_table::initialWidth, test_table::initialHeight);
    table.setModel(this);
    table.setColour(juce::ListBox::outlineColourId, juce::Colour(0xff000000));
    table.setColour(juce::ListBox::textColourId, juce::Colour(0xff000000));
    table.setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff000000));
    table.setOutlineThickness(1);

    auto& header = table.getHeader();
    // The ids are the ones `cellText` switches on. They start at 1 because JUCE reserves 0 for "no
    // column", the value `sortOrderChanged` returns on.
    header.addColumn("Test", columnTest, 240);
    header.addColumn("Subtest", columnSubtest, 400);
    header.addColumn("Status", columnStatus, 100);

    // Workers post refresh messages to this component; its weak-reference anchor is made here,
    // on the message thread, so that they only ever share it.
    const juce::WeakReference<juce::Component> anchor(this);
    juce::ignoreUnused(anchor);
}

PluginTestGuiStandard::~PluginTestGuiStandard()
{
    // This has to come first: running tests call the overrides of this class and write to its
    // rows, and both are gone once the base destructor runs.
    finishAllJobs();
    // The rows are destroyed before the table, as members go in reverse order, so the table must
    // let go of its model while the rows still exist.
    table.setModel(nullptr);
}

void PluginTestGuiStandard::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundColour));
}

void PluginTestGuiStandard::resized()
{
    table.setBounds(getLocalBounds());
}

void PluginTestGuiStandard::handleCommandMessage(int commandId)
{
    // The flag is cleared before the table is refreshed. A row changed during the refresh then
    // posts a new message; clearing it afterwards could swallow that request and leave an old
    // status on screen.
    if (commandId != 0 || !updatePending.exchange(false))
        return;
    table.updateContent();
    table.repaint();
}

void PluginTestGuiStandard::requestRefresh()
{
    // The exchange returns the former value, so only the caller that turns the flag from false to
    // true posts. A burst of 100 status changes before the message is handled costs one refresh.
    if (!updatePending.exchange(true))
        postCommandMessage(0);
}

int PluginTestGuiStandard::getNumRows()
{
    const std::lock_guard<std::mutex> lock(getRunnerMutex());
    return static_cast<int>(rows.size());
}

void PluginTestGuiStandard::paintRowBackground(juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll(juce::Colour(selectedRowColour));
    else if (rowNumber % 2 != 0)
    {
        // Odd row numbers get a background moved 3 % towards the text colour. Both colours come
        // from the look-and-feel, not from the colours set on the table in the constructor.
        const auto& lookAndFeel = getLookAndFeel();
        g.fillAll(lookAndFeel.findColour(juce::ListBox::backgroundColourId)
                      .interpolatedWith(lookAndFeel.findColour(juce::ListBox::textColourId), 0.03f));
    }
}

juce::Colour PluginTestGuiStandard::statusColour(const std::string& status, juce::Colour textColour)
{
    if (status.find("Success") != std::string::npos)
        return juce::Colour(successColour);
    if (status.find("Failure") != std::string::npos)
        return juce::Colour(failureColour);
    return textColour;
}

// Returns a reference into the row, or to a static string for an unknown column. Hold the runner
// mutex for as long as a reference into `rows` is in use, since adding a row can move them in
// memory.
const std::string& PluginTestGuiStandard::cellText(const Row& row, int columnId) const
{
    static const std::string none;
    switch (columnId)
    {
        case columnTest:
            return row.testName;
        case columnSubtest:
            return row.subtestName;
        case columnStatus:
            return row.status;
        default:
            return none;
    }
}

void PluginTestGuiStandard::paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                                      bool)
{
    const std::lock_guard<std::mutex> lock(getRunnerMutex());
    g.setFont(textFont);
    const auto& lookAndFeel = getLookAndFeel();
    const juce::Colour textColour = lookAndFeel.findColour(juce::ListBox::textColourId);
    // A row or column out of range draws no text but still gets the separator line at its right
    // edge.
    if (rowNumber >= 0 && rowNumber < static_cast<int>(rows.size()) && columnId >= columnTest &&
        columnId <= columnStatus)
    {
        const Row& row = rows[static_cast<std::size_t>(rowNumber)];
        g.setColour(columnId == columnStatus ? statusColour(row.status, textColour) : textColour);
        g.drawText(juce::String::fromUTF8(cellText(row, columnId).c_str()), 2, 0, width - 4, height,
                   juce::Justification::centredLeft, true);
    }
    g.setColour(lookAndFeel.findColour(juce::ListBox::backgroundColourId));
    g.fillRect(width - 1, 0, 1, height);
}

void PluginTestGuiStandard::sortOrderChanged(int newSortColumnId, bool)
{
    {
        const std::lock_guard<std::mutex> lock(getRunnerMutex());
        if (newSortColumnId == 0)
            return;
        // A column id other than test or subtest sorts by status, which in byte order gives
        // "Failure", "Queued", "Running...", "Success".
        const int column = newSortColumnId == columnTest || newSortColumnId == columnSubtest ? newSortColumnId
                                                                                             : columnStatus;
        // The sort happens once per call: later status changes do not move a row, and new tests go
        // to the end. Rows with equal text may land in any order among themselves.
        std::sort(rows.begin(), rows.end(),
                  [this, column](const Row& a, const Row& b)
                  { return cellText(a, column) < cellText(b, column); });
        // Points each id at its row's new position. If the sorted rows carry the ids 2, 0, 1,
        // `rowOfId` becomes 1, 2, 0; without this step a status would be written to another test's
        // row.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id >= 0 && static_cast<std::size_t>(rows[i].id) < rowOfId.size())
                rowOfId[static_cast<std::size_t>(rows[i].id)] = i;
    }
    // Outside the locked scope, because updateContent calls getNumRows, which takes the same mutex
    // and would deadlock.
    table.updateContent();
    table.repaint();
}

int PluginTestGuiStandard::getColumnAutoSizeWidth(int columnId)
{
    const std::lock_guard<std::mutex> lock(getRunnerMutex());
    // The width is at least 50 + 8 = 58, also with no rows. A widest text of 61.3 is rounded up to
    // 62 and gives 70.
    float widest = 50.0f;
    for (const Row& row : rows)
        widest = std::max(widest, std::ceil(textFont.getStringWidthFloat(
                                      juce::String::fromUTF8(cellText(row, columnId).c_str()))));
    return static_cast<int>(widest) + 8;
}

int PluginTestGuiStandard::testAdded(const std::string& testName, const std::string& subtestName)
{
    int id = 0;
    {
        const std::lock_guard<std::mutex> lock(getRunnerMutex());
        // The count before the insertion becomes the id. A new row goes to the end even after a
        // sort, so its first position equals its id and both vectors keep the same length.
        id = static_cast<int>(rows.size());
        rows.push_back(Row{testName, subtestName, "Queued", id});
        rowOfId.push_back(rows.size() - 1);
    }
    requestRefresh();
    return id;
}

void PluginTestGuiStandard::setStatusLocked(int id, const char* status)
{
    // An id that was never handed out is ignored.
    if (id >= 0 && static_cast<std::size_t>(id) < rowOfId.size())
        rows[rowOfId[static_cast<std::size_t>(id)]].status = status;
}

void PluginTestGuiStandard::testStarted(const std::string& testName, const std::string& subtestName, int id)
{
    // The base version runs before the mutex is taken, so it would not deadlock if it locks that
    // mutex itself.
    PluginTests::testStarted(testName, subtestName, id);
    {
        const std::lock_guard<std::mutex> lock(getRunnerMutex());
        setStatusLocked(id, "Running...");
    }
    requestRefresh();
}

void PluginTestGuiStandard::testFinished(const std::string& testName, const std::string& subtestName, int id,
                                         bool passed, std::int64_t elapsedMs, const std::string& message)
{
    PluginTests::testFinished(testName, subtestName, id, passed, elapsedMs, message);
    {
        const std::lock_guard<std::mutex> lock(getRunnerMutex());
        setStatusLocked(id, passed ? "Success" : "Failure");
    }
    requestRefresh();
}

std::vector<PluginTestGuiStandard::Row> PluginTestGuiStandard::getRows()
{
    // The copy is finished before the guard unlocks, so the caller can read it without holding the
    // mutex.
    const std::lock_guard<std::mutex> lock(getRunnerMutex());
    return rows;
}
} // namespace ryx
