/*
 * Checks who is told about a state change, how often and in which order. Listeners that share one
 * log write a line for each call, so the log shows the order across all of them. Each test
 * registers its listeners first, then sets states and compares the whole log.
 */
#include <ryx_loudness/framework/StateMachine.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ryx
{
namespace
{
// Holds the log by reference, so the log must be declared before the recorders and outlive them.
template <class E> struct Recorder : StateMachine<E>::StateMachineListener
{
    Recorder(std::vector<std::string>& log, std::string name)
        : log(log)
        , name(std::move(name))
    {
    }
    void stateChanged(E oldState, E newState) override
    {
        log.push_back(name + ":" + std::to_string(static_cast<int>(oldState)) + "->" +
                      std::to_string(static_cast<int>(newState)));
    }
    std::vector<std::string>& log;
    std::string name;
};

TEST(StateMachine, NotifiesEveryListenerInOrderOnlyOnChange)
{
    StateMachine<AudioFileState> machine;
    std::vector<std::string> log;
    Recorder<AudioFileState> first(log, "a"), second(log, "b");
    machine.addStateListener(&first);
    machine.addStateListener(&second);

    machine.setState(AudioFileState::empty); // the initial state again
    EXPECT_TRUE(log.empty());

    machine.setState(AudioFileState::loading);
    machine.setState(AudioFileState::loading);
    machine.setState(AudioFileState::loaded);
    EXPECT_EQ(machine.getState(), AudioFileState::loaded);
    // Two real changes give four lines: the repeated loading adds none, and both listeners hear
    // one change before the next begins.
    EXPECT_EQ(log, (std::vector<std::string>{"a:0->1", "b:0->1", "a:1->2", "b:1->2"}));
}

TEST(StateMachine, RemovedListenersHearNothingAndDuplicatesHearTwice)
{
    StateMachine<UpdateCheckState> machine;
    std::vector<std::string> log;
    Recorder<UpdateCheckState> first(log, "a"), second(log, "b");
    machine.addStateListener(&first);
    machine.addStateListener(&second);
    machine.addStateListener(&first);
    machine.addStateListener(nullptr);

    machine.setState(UpdateCheckState::checking);
    // A listener added twice is called at both of its places in the list, and the null one is
    // skipped.
    EXPECT_EQ(log, (std::vector<std::string>{"a:0->1", "b:0->1", "a:0->1"}));

    log.clear();
    machine.removeStateListener(&first); // every entry of it
    machine.setState(UpdateCheckState::done);
    EXPECT_EQ(log, (std::vector<std::string>{"b:1->2"}));
}
} // namespace
} // namespace ryx
