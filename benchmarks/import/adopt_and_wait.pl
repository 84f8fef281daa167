# Runs a command as a child subreaper, so that every process it leaves behind
# is adopted here and waited for; then writes two wall times in milliseconds
# to the file named first: until the command exited, and until the last
# process of its tree had ended. Exits as the command did.
#   perl adopt_and_wait.pl <times file> <command> [argument...]
use strict;
use warnings;
use POSIX ();
use Time::HiRes qw(time);
require 'syscall.ph';

my $out = shift @ARGV;
my $PR_SET_CHILD_SUBREAPER = 36;
syscall(&SYS_prctl, $PR_SET_CHILD_SUBREAPER, 1) == 0 or die "PR_SET_CHILD_SUBREAPER: $!\n";
my $started = time;
my $pid = fork // die "fork: $!\n";
if (!$pid) { exec { $ARGV[0] } @ARGV or POSIX::_exit(127) }
waitpid($pid, 0);
my $rc = $?;
my $exited = time;
1 while wait() != -1;
my $ended = time;
open(my $f, '>', $out) or die "$out: $!\n";
printf $f "%d %d\n", ($exited - $started) * 1000, ($ended - $started) * 1000;
close $f;
exit($rc & 127 ? 128 + ($rc & 127) : $rc >> 8);
