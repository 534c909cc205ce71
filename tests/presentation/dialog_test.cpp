// The dialog queue and the dialog box.
#include <gtest/gtest.h>

#include <filesystem>

#include "presentation/dialog.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/files.h"

namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("bw_dialog_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        bw::set_work_dir(dir.string());
        bw::reset_runtime();
        bw::rt().start();
        frame();
        Dialog_Clear();
    }
    void TearDown() override {
        bw::reset_runtime();
        bw::set_work_dir(".");
        std::filesystem::remove_all(dir);
    }
    void frame(std::vector<bw::InputEvent> ev = {}) {
        if (up_) ev.push_back({bw::InputKind::KeyUp, bw::vk::enter});
        up_ = false;
        bw::rt().run_frame(ev);
    }
    void confirm() {
        frame({{bw::InputKind::KeyDown, bw::vk::enter}});
        up_ = true;
    }
    text_typer* page() {
        ui_dialog* d = bw::instance_first<ui_dialog>();
        return d ? bw::as<text_typer>(bw::rt().find(int(d->_inst))) : nullptr;
    }
    std::filesystem::path dir;
    bool up_ = false;
};

}  // namespace

TEST_F(DialogTest, QueueIsFirstInFirstOut) {
    EXPECT_EQ(Dialog_IsEmpty(), 1);
    EXPECT_EQ(Dialog_Get(), "");
    EXPECT_EQ(Dialog_Add("one"), 1);
    EXPECT_EQ(Dialog_Add(bw::value(5)), 1);
    EXPECT_EQ(Dialog_Add("three"), 1);
    EXPECT_EQ(Dialog_IsEmpty(), 0);
    EXPECT_EQ(Dialog_Get(), "one");
    EXPECT_EQ(Dialog_Get(), "");  // a non-text entry reads as an empty page
    EXPECT_EQ(Dialog_Clear(), 1);
    EXPECT_EQ(Dialog_IsEmpty(), 1);
}

TEST_F(DialogTest, PagesShowOneAfterAnotherAndTheBoxCloses) {
    Dialog_Add("{instant true}first");
    Dialog_Add("{instant true}second");
    ASSERT_EQ(Dialog_Start(), 1);
    EXPECT_EQ(Dialog_Start(), 0);  // one box at most
    ui_dialog* d = bw::instance_first<ui_dialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->_top, 0);  // no player: at the bottom
    frame();
    text_typer* t = page();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, 60);
    EXPECT_EQ(t->y, 340);
    EXPECT_EQ(t->_scale_x, 2);
    EXPECT_EQ(t->_gui, 1);
    EXPECT_EQ(t->depth, -200);
    EXPECT_EQ(t->_paused, 1);
    const int first = t->id;
    Dialog_Add("{instant true}third");  // joins the open box
    confirm();                          // the end command runs in this frame's end step
    EXPECT_EQ(bw::rt().find(first), nullptr);
    EXPECT_EQ(page(), nullptr);
    frame();  // the next step starts the next page
    ASSERT_NE(page(), nullptr);
    EXPECT_NE(page()->text.find("second"), std::string::npos);
    confirm();
    frame();
    ASSERT_NE(page(), nullptr);
    EXPECT_NE(page()->text.find("third"), std::string::npos);
    confirm();
    frame();
    EXPECT_EQ(bw::instance_number<ui_dialog>(), 0);
    EXPECT_EQ(Dialog_Start(), 1);  // an empty queue opens the box for one step
    frame();
    EXPECT_EQ(bw::instance_number<ui_dialog>(), 0);
}
