#pragma once

// The test window's table: one row per queued test with its test name, subtest name and live
// status. The table's model is the runner itself, so every runner callback updates a row.

#include <ryx_loudness/tests/PluginTests.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <string>
#include <vector>

namespace ryx
{
class PluginTestGuiStandard : public juce::Component, public juce::TableListBoxModel, public PluginTests
{
public:
    /** One table row. `status` is "Queued", "Running...", "Success" or "Failure". */
    struct Row
    {
        std::string testName;
        std::string subtestName;
        std::string status;
        int id = -1; ///< the id testAdded returned for it
    };

    /** Column ids of the table. */
    enum ColumnId : int
    {
        columnTest = 1,
        columnSubtest = 2,
        columnStatus = 3
    };

    static constexpr juce::uint32 backgroundColour = 0xff323e44;
    static constexpr juce::uint32 selectedRowColour = 0xffadd8e6;
    static constexpr juce::uint32 successColour = 0xff00ff00;
    static constexpr juce::uint32 failureColour = 0xffff0000;

    /** The runner (options, pool, log file, crash handlers), then the table at 800 x 420.
        Message thread. */
    PluginTestGuiStandard();
    /** Waits until every queued test has run to its end, then destroys the table. Message thread. */
    ~PluginTestGuiStandard() override;

    // juce::Component
    void paint(juce::Graphics& g) override;
    void resized() override;
    /** Command 0: refreshes the table when a refresh was requested. */
    void handleCommandMessage(int commandId) override;

    // juce::TableListBoxModel; every one reads the rows under the runner mutex.
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height,
                            bool rowIsSelected) override;
    void paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                   bool rowIsSelected) override;
    /** Sorts the rows in ascending byte order of the column's text (whatever the direction);
        column 0 leaves them. Each row keeps its test's status. */
    void sortOrderChanged(int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth(int columnId) override;

    // PluginTests
    int testAdded(const std::string& testName, const std::string& subtestName) override;
    void testStarted(const std::string& testName, const std::string& subtestName, int id) override;
    void testFinished(const std::string& testName, const std::string& subtestName, int id, bool passed,
                      std::int64_t elapsedMs, const std::string& message) override;

    /** A copy of the rows in their current order. Takes the runner mutex. */
    std::vector<Row> getRows();
    juce::TableListBox& getTable() noexcept { return table; }

    /** The colour a status is drawn in: green when it contains "Success", else red when it
        contains "Failure", else `textColour`. */
    static juce::Colour statusColour(const std::string& status, juce::Colour textColour);

private:
    /** Posts command message 0 unless one is pending. Any thread. */
    void requestRefresh();
    /** Sets the status of the row of test `id`. Hold the runner mutex. */
    void setStatusLocked(int id, const char* status);
    const std::string& cellText(const Row& row, int columnId) const;

    juce::TableListBox table;
    std::vector<Row> rows;
    /** Row position of each id (ids are the positions at which the rows were added). */
    std::vector<std::size_t> rowOfId;
    juce::Font textFont;
    std::atomic<bool> updatePending{false};
};
} // namespace ryx
