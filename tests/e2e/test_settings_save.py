"""Save in the settings dialog when the indexing profile cannot be written."""

import os
import unittest

from lfharness import SETTINGS_LOG, SettingsDialog, SidebarTestCase, wait_for

SCREEN_W, BAR_W = 1280, 217


class SettingsSaveTest(SidebarTestCase):
    def test_read_only_indexing_profile_is_logged_and_the_settings_are_saved(self):
        # Left read-only, for example by a run as root.
        folder = os.path.join(self.sandbox.home, ".config", "lanternfly-desktop")
        os.makedirs(folder)
        profile = os.path.join(folder, "ContentIndex.ini")
        original = "[ContentIndex]\nServiceUsage=1\n[Catalog]\nFolders=/nowhere\n"
        with open(profile, "w") as f:
            f.write(original)
        os.chmod(profile, 0o444)

        x = self.start_x(SCREEN_W, 1024)
        sidebar = self.start_sidebar(x, SETTINGS_LOG)
        sidebar.wait_for_window()
        dialog = SettingsDialog(sidebar, x)
        controls = dialog.page_controls("SystemTab", dialog.open_from_title_strip(SCREEN_W - BAR_W))
        dialog.click(controls["SystemTab:IPCheck"], dx=8)
        dialog.click(controls["SystemTab:SaveButton"])
        wait_for(lambda: not dialog.window(), timeout=10, what="the dialog closed")

        wait_for(lambda: os.path.exists(self.sandbox.settings_file) and
                 "IndexPrio=3" in self.sandbox.read_settings().splitlines(),
                 what="the settings file with the new profile")
        self.assertIsNone(sidebar.proc.poll(), "the sidebar still runs")
        self.assertEqual(sidebar.log().count(
            f"indexing profile 3 not written to {profile} (the file is read-only)"), 1)
        with open(profile) as f:
            self.assertEqual(f.read(), original)
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
