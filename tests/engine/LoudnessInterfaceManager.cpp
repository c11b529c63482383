/*
 * Checks how a manager hands its bundle of service pointers to observers, using a manager and
 * observers that write each hook call into one shared log. Because both sides log to the same
 * list, the tests compare the exact order of calls as well as the calls themselves. Attaching
 * delivers the current bundle and then notifies the observer and the manager; a bundle change is
 * announced, assigned and broadcast in that order. Further tests cover duplicate entries, nested
 * attachment, destruction in either order and copies between bundles with different sets of
 * fields.
 */
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ryx
{
namespace
{
using Log = std::vector<std::string>;

// Fake service objects: only their addresses travel through the bundle.
template <class T> T* fake(int n)
{
    // Each instantiation of the template has its own static array, so fakes of different types
    // have different addresses too. The index must stay within 0 to 15; base 8 with offset 7
    // reaches the last byte. The pointers are only compared, as no real object lives there.
    static char storage[16];
    return reinterpret_cast<T*>(&storage[n]);
}

// Bases 0 and 8 give bundles that differ in every field, since their offsets cover 0 to 7 and 8 to
// 15.
void fillBundle(LoudnessInterfacesAll& bundle, int base)
{
    bundle.loudness = fake<Loudness>(base + 0);
    bundle.lookAndFeelManager = fake<LoudnessLookAndFeelManager>(base + 1);
    bundle.processor = fake<LoudnessAudioProcessor>(base + 2);
    bundle.audioFile = fake<LoudnessAudioFile>(base + 3);
    bundle.editor = fake<LoudnessAudioProcessorEditor>(base + 4);
    bundle.guiStandard = fake<LoudnessGuiStandard>(base + 5);
    bundle.guiComponents = fake<LoudnessGuiComponents>(base + 6);
    bundle.guiRanges = fake<LoudnessGuiRanges>(base + 7);
}

// Compares the eight fields that fillBundle sets; a field added to the bundle has to be added in
// both places.
bool sameBundle(const LoudnessInterfacesAll& a, const LoudnessInterfacesAll& b)
{
    return a.loudness == b.loudness && a.lookAndFeelManager == b.lookAndFeelManager &&
           a.processor == b.processor && a.audioFile == b.audioFile && a.editor == b.editor &&
           a.guiStandard == b.guiStandard && a.guiComponents == b.guiComponents && a.guiRanges == b.guiRanges;
}

// Logs the manager's own hooks. It is itself the bundle that observers receive, which is why the
// tests pass it directly to fillBundle and sameBundle.
class RecordingManager : public LoudnessInterfaceManager
{
public:
    explicit RecordingManager(Log& log)
        : log(log)
    {
    }
    void interfacesAboutToChange() override { log.push_back("manager.aboutToChange"); }
    void interfacesChanged() override
    {
        // Logged before the base call, so this line comes ahead of what the observers log during
        // the broadcast.
        log.push_back("manager.changed");
        // The base implementation does the broadcast; without this call the observers would not
        // hear of the change.
        LoudnessInterfaceManager::interfacesChanged();
    }
    void observerAttached(LoudnessInterfaceObserver* o) override
    {
        log.push_back(std::string("manager.observerAttached ") + o->observerName);
    }
    void observerDetached(LoudnessInterfaceObserver* o) override
    {
        log.push_back(std::string("manager.observerDetached ") + o->observerName);
    }

    /** Changes the bundle the way owners do: hook, assignment, broadcast. */
    void setBundle(int base)
    {
        // The hook has to run before the fields are overwritten, and the broadcast after, because
        // observers are given whatever the bundle holds at that time.
        interfacesAboutToChange();
        fillBundle(*this, base);
        interfacesChanged();
    }

    // A reference to the test's log, which must outlive the manager; the tests therefore declare
    // the log first.
    Log& log;
};

// Logs each call with the state of its own bundle at that moment. The word empty or full, taken
// from the loudness pointer alone, shows whether a hook ran before or after the new bundle was
// assigned.
class RecordingObserver : public LoudnessInterfaceObserver
{
public:
    RecordingObserver(Log& log, const char* name)
        : log(log)
    {
        // The name belongs to the base class, so it is assigned in the body and cannot go in the
        // initializer list.
        observerName = name;
    }
    void interfacesAboutToChange() override
    {
        log.push_back(std::string(observerName) + ".aboutToChange" +
                      (loudness == nullptr ? " empty" : " full"));
    }
    void interfacesChanged() override
    {
        log.push_back(std::string(observerName) + ".changed" + (loudness == nullptr ? " empty" : " full"));
    }
    void managerAttached(LoudnessInterfaceManager* m) override
    {
        log.push_back(std::string(observerName) + ".managerAttached");
        lastManager = m;
    }
    void managerDetached(LoudnessInterfaceManager* m) override
    {
        log.push_back(std::string(observerName) + ".managerDetached");
        // Stored on detach as well, so a non-null lastManager means that there was a manager, not
        // that the observer is still attached.
        lastManager = m;
    }

    Log& log;
    LoudnessInterfaceManager* lastManager = nullptr;
};

TEST(LoudnessInterfaceManager, AttachDeliversTheBundleThenTellsBothSides)
{
    Log log;
    RecordingManager manager(log);
    fillBundle(manager, 0);
    RecordingObserver gui(log, "gui");

    manager.attachObserver(&gui);
    // The first entry says empty because the observer is warned while it still holds its old
    // bundle; the manager's hook comes last.
    EXPECT_EQ(log, (Log{"gui.aboutToChange empty", "gui.changed full", "gui.managerAttached",
                        "manager.observerAttached gui"}));
    EXPECT_TRUE(sameBundle(gui, manager));
    EXPECT_EQ(gui.lastManager, &manager);
    EXPECT_EQ(manager.getNumObservers(), 1);
    manager.detachObserver(&gui);
}

TEST(LoudnessInterfaceManager, AttachWithAnEmptyBundleStillDeliversIt)
{
    Log log;
    RecordingManager manager(log);
    RecordingObserver gui(log, "gui");
    // Filling the observer beforehand makes the test meaningful: attaching must overwrite these
    // pointers with the manager's nulls.
    fillBundle(gui, 8);
    manager.attachObserver(&gui);
    EXPECT_TRUE(sameBundle(gui, LoudnessInterfacesAll{}));
    EXPECT_EQ(log.at(1), "gui.changed empty");
    manager.detachObserver(&gui);
}

TEST(LoudnessInterfaceManager, ChangeBroadcastsToEveryObserverInAttachmentOrder)
{
    Log log;
    RecordingManager manager(log);
    RecordingObserver first(log, "first"), second(log, "second");
    manager.attachObserver(&first);
    manager.attachObserver(&second);
    // Drops the entries from attaching, so the comparison below covers the broadcast alone.
    log.clear();

    manager.setBundle(0);
    // Each observer gets its warning and its new bundle before the next one is touched; the
    // warnings are not sent to all observers first.
    EXPECT_EQ(log, (Log{"manager.aboutToChange", "manager.changed", "first.aboutToChange empty",
                        "first.changed full", "second.aboutToChange empty", "second.changed full"}));
    EXPECT_TRUE(sameBundle(first, manager));
    EXPECT_TRUE(sameBundle(second, manager));

    manager.detachObserver(&first);
    manager.detachObserver(&second);
}

TEST(LoudnessInterfaceManager, DetachTellsBothSidesAndTheObserverKeepsItsBundle)
{
    Log log;
    RecordingManager manager(log);
    fillBundle(manager, 0);
    RecordingObserver gui(log, "gui"), other(log, "other");
    manager.attachObserver(&gui);
    manager.attachObserver(&other);
    log.clear();

    manager.detachObserver(&gui);
    // On detach the manager's hook runs before the observer's, the reverse of the order on attach.
    EXPECT_EQ(log, (Log{"manager.observerDetached gui", "gui.managerDetached"}));
    EXPECT_TRUE(sameBundle(gui, manager));

    log.clear();
    // A different base is needed here; with base 0 again the detached observer's old bundle would
    // still equal the manager's.
    manager.setBundle(8);
    EXPECT_EQ(log, (Log{"manager.aboutToChange", "manager.changed", "other.aboutToChange full",
                        "other.changed full"}));
    EXPECT_FALSE(sameBundle(gui, manager));
    EXPECT_TRUE(sameBundle(other, manager));
    manager.detachObserver(&other);
}

TEST(LoudnessInterfaceManager, DuplicatesAreListedTwiceAndOneDetachRemovesBoth)
{
    Log log;
    RecordingManager manager(log);
    RecordingObserver gui(log, "gui");
    manager.attachObserver(&gui);
    manager.attachObserver(&gui);
    EXPECT_EQ(manager.getNumObservers(), 2);
    log.clear();

    manager.setBundle(0);
    // The second entry delivers the same bundle again, so its warning already finds the observer
    // full.
    EXPECT_EQ(log, (Log{"manager.aboutToChange", "manager.changed", "gui.aboutToChange empty",
                        "gui.changed full", "gui.aboutToChange full", "gui.changed full"}));

    manager.detachObserver(&gui);
    EXPECT_EQ(manager.getNumObservers(), 0);
}

TEST(LoudnessInterfaceManager, DetachingAStrangerStillCallsTheHooks)
{
    Log log;
    RecordingManager manager(log);
    RecordingObserver attached(log, "attached"), stranger(log, "stranger");
    manager.attachObserver(&attached);
    log.clear();

    // The stranger has no entry to remove, yet both hooks run; the attached observer must stay
    // listed.
    manager.detachObserver(&stranger);
    EXPECT_EQ(log, (Log{"manager.observerDetached stranger", "stranger.managerDetached"}));
    EXPECT_EQ(manager.getNumObservers(), 1);
    manager.detachObserver(&attached);
}

TEST(LoudnessInterfaceManager, BroadcastWithoutObserversDoesNothing)
{
    Log log;
    RecordingManager manager(log);
    manager.setBundle(0);
    EXPECT_EQ(log, (Log{"manager.aboutToChange", "manager.changed"}));
}

// Observers attach their children from managerAttached and detach them from managerDetached.
class ParentObserver : public RecordingObserver
{
public:
    ParentObserver(Log& log)
        : RecordingObserver(log, "parent")
        , child(log, "child")
    {
    }
    // Detaches here, while the overrides and the child still exist. In a base class destructor the
    // virtual call would no longer reach this class's managerDetached, and the child would not be
    // detached through it.
    ~ParentObserver() override
    {
        if (lastManager != nullptr)
            lastManager->detachObserver(this);
    }
    void managerAttached(LoudnessInterfaceManager* m) override
    {
        // The base logs and stores the manager first, so the parent's line precedes the child's.
        RecordingObserver::managerAttached(m);
        // This attach runs inside the parent's own attachObserver call, so the list of observers
        // changes while that call is still in progress.
        m->attachObserver(&child);
    }
    void managerDetached(LoudnessInterfaceManager* m) override
    {
        RecordingObserver::managerDetached(m);
        m->detachObserver(&child);
    }
    RecordingObserver child;
};

TEST(LoudnessInterfaceManager, ChildrenAttachFromTheParentsHookAndGoWithIt)
{
    Log log;
    RecordingManager manager(log);
    fillBundle(manager, 0);
    {
        // The inner scope destroys the parent while the manager is still alive.
        ParentObserver parent(log);
        manager.attachObserver(&parent);
        // The child's whole attachment is nested in the parent's hook, so the manager reports the
        // child before the parent.
        EXPECT_EQ(log, (Log{"parent.aboutToChange empty", "parent.changed full", "parent.managerAttached",
                            "child.aboutToChange empty", "child.changed full", "child.managerAttached",
                            "manager.observerAttached child", "manager.observerAttached parent"}));
        EXPECT_EQ(manager.getNumObservers(), 2);
        log.clear();
    }
    // Nested the other way on destruction: the manager reports the parent first, and its hook then
    // takes the child out.
    EXPECT_EQ(log, (Log{"manager.observerDetached parent", "parent.managerDetached",
                        "manager.observerDetached child", "child.managerDetached"}));
    EXPECT_EQ(manager.getNumObservers(), 0);
}

TEST(LoudnessInterfaceManager, ObserverThatForgetsToDetachIsRemovedWhenDestroyed)
{
    Log log;
    RecordingManager manager(log);
    // A plain observer without any detaching code of its own, so only the base class destructor
    // can remove it.
    auto observer = std::make_unique<LoudnessInterfaceObserver>();
    observer->observerName = "plain";
    manager.attachObserver(observer.get());
    manager.attachObserver(observer.get());
    observer.reset();
    EXPECT_EQ(manager.getNumObservers(), 0);
    // Two entries but one detach line, because a single detach removes all entries of an observer.
    EXPECT_EQ(log, (Log{"manager.observerAttached plain", "manager.observerAttached plain",
                        "manager.observerDetached plain"}));
    manager.setBundle(0); // would touch freed memory if the entries were still listed
}

TEST(LoudnessInterfaceManager, ManagerDestroyedFirstLeavesObserversSafe)
{
    Log log;
    // Declared outside the scope, so it is destroyed after the manager and its destructor must
    // cope with a manager that is gone.
    RecordingObserver gui(log, "gui");
    {
        RecordingManager manager(log);
        manager.attachObserver(&gui);
        log.clear();
    }
    EXPECT_TRUE(log.empty()); // the manager calls no observer when it goes
}

TEST(LoudnessInterfaces, ReducedBundlesCopyTheFieldsTheyHave)
{
    LoudnessInterfacesAll full;
    fillBundle(full, 0);
    LoudnessInterfacesProcessor processorBundle;
    LoudnessInterfacesEngine engineBundle;
    processorBundle.assignInterfaces(full);
    engineBundle.assignInterfaces(full);
    EXPECT_EQ(processorBundle.loudness, full.loudness);
    EXPECT_EQ(processorBundle.lookAndFeelManager, full.lookAndFeelManager);
    EXPECT_EQ(processorBundle.processor, full.processor);
    EXPECT_EQ(engineBundle.loudness, full.loudness);
    EXPECT_EQ(engineBundle.lookAndFeelManager, full.lookAndFeelManager);

    LoudnessInterfacesAll back;
    fillBundle(back, 8);
    // The engine bundle lacks the processor and GUI fields, so those keep their base 8 values:
    // processor 8 + 2 = 10 and guiRanges 8 + 7 = 15.
    back.assignInterfaces(engineBundle); // only the two shared fields change
    EXPECT_EQ(back.loudness, full.loudness);
    EXPECT_EQ(back.processor, fake<LoudnessAudioProcessor>(10));
    EXPECT_EQ(back.guiRanges, fake<LoudnessGuiRanges>(15));
}
} // namespace
} // namespace ryx
