"""The installation `cmake --install` makes, in a temporary prefix with a space in its name: the
programs in bin/, the files they read in share/zor and the demo's in share/zor-sandbox, manual
pages, and desktop entries that desktop-file-validate accepts, whose commands are the installed
programs and whose icons are installed SVG pictures.

Usage: test_installation.py CMAKE BUILD_DIR
"""

import configparser
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

CMAKE, BUILD_DIR = sys.argv[1:3]
SVG = '{http://www.w3.org/2000/svg}svg'


def read_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str  # keys are case-sensitive
    entry.read(path, encoding='utf-8')
    return entry['Desktop Entry']


class Installation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.prefix = os.path.join(cls.folder, 'zor install')
        subprocess.run([CMAKE, '--install', BUILD_DIR, '--prefix', cls.prefix], check=True, stdout=subprocess.DEVNULL)
        cls.applications = os.path.join(cls.prefix, 'share', 'applications')

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_programs_are_in_bin_and_the_files_they_read_in_share(self):
        bin_dir = os.path.join(self.prefix, 'bin')
        self.assertEqual(sorted(os.listdir(bin_dir)), ['client', 'zor', 'zor-demo', 'zord'])
        for program in os.listdir(bin_dir):
            with self.subTest(program):
                self.assertTrue(os.access(os.path.join(bin_dir, program), os.X_OK))
        shipped = {'zor': ('LGpack.lg', 'Chart.ind', 'alert.wav', 'manual/zh.html', 'manual/en.html'),
                   'zor-sandbox': ('sysinfo.txt', 'sysinfomn.txt', 'login.jpg', 'MNcust.dat', 'update/zor.cds',
                                   'update/zor/Custom.ini', 'update/zor/fxgz.rtf')}
        for folder, names in shipped.items():
            for name in names:
                with self.subTest(name):
                    self.assertTrue(os.path.isfile(os.path.join(self.prefix, 'share', folder, name)))
        for page in ('zor', 'client', 'zord', 'zor-demo'):
            with self.subTest(page):
                self.assertTrue(os.path.isfile(os.path.join(self.prefix, 'share', 'man', 'man1', page + '.1.gz')))

    def test_desktop_entries_validate(self):
        self.assertEqual(sorted(os.listdir(self.applications)), ['zor-client.desktop', 'zor-demo.desktop', 'zor.desktop'])
        for name in os.listdir(self.applications):
            with self.subTest(name):
                checked = subprocess.run(['desktop-file-validate', os.path.join(self.applications, name)],
                                         capture_output=True, text=True)
                self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ''))

    def test_entries_start_the_installed_programs_with_installed_icons(self):
        expected = {'zor.desktop': ['zor', '-REDUZ'], 'zor-client.desktop': ['client'], 'zor-demo.desktop': ['zor-demo']}
        for name, command in expected.items():
            with self.subTest(name):
                entry = read_entry(os.path.join(self.applications, name))
                self.assertEqual(shlex.split(entry['Exec']), [os.path.join(self.prefix, 'bin', command[0])] + command[1:])
                self.assertIn('Finance', entry['Categories'].split(';'))
                self.assertTrue(entry['Name[zh_CN]'])
                icon = os.path.join(self.prefix, 'share', 'icons', 'hicolor', 'scalable', 'apps', entry['Icon'] + '.svg')
                self.assertEqual(ElementTree.parse(icon).getroot().tag, SVG)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
