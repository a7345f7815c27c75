#!/usr/bin/perl
# Debian's MaxMind::DB::Writer (libmaxmind-db-writer-perl, installed for this
# benchmark only) writing the records of bench/mmdb_networks.py's lines, with
# the metadata of dbconvert --mmdb: the other side of the export's figures in
# docs/benchmarks.md. Its own aliases fill ::ffff:0:0/96, 2001::/32 and
# 2002::/16. Usage: mmdb_perl_writer.pl networks.tsv out.mmdb
use strict;
use warnings;
use JSON::PP;
use MaxMind::DB::Writer::Tree;

my ($networks, $output) = @ARGV;
# The types of the export's keys; every other key holds a text.
my %types = (
    continent => 'map', country => 'map', city => 'map', names => 'map', tarnwell => 'map',
    subdivisions => ['array', 'map'], autonomous_system_number => 'uint32',
);
my $json = JSON::PP->new;
my $tree = MaxMind::DB::Writer::Tree->new(
    ip_version            => 6,
    record_size           => 28,
    database_type         => 'Tarnwell-City',
    languages             => ['zh-CN', 'en'],
    description           => {en => 'Tarnwell IP locations', 'zh-CN' => 'Tarnwell IP地址位置'},
    map_key_type_callback => sub { $types{$_[0]} // 'utf8_string' },
    alias_ipv6_to_ipv4    => 1,
    remove_reserved_networks => 0,
);
open(my $in, '<:encoding(UTF-8)', $networks) or die "$networks: $!";
while (my $line = <$in>) {
    chomp $line;
    my ($network, $json_record) = split /\t/, $line, 2;
    my $record = $json->decode($json_record);
    # This writer types a value by its key's name alone, and "country" is a
    # map at the top and a text in the map of Tarnwell's own: there it is
    # renamed, which costs the file one longer key, written once.
    $record->{tarnwell}{country_text} = delete $record->{tarnwell}{country};
    $tree->insert_network($network, $record);
}
open(my $out, '>:raw', $output) or die "$output: $!";
$tree->write_tree($out);
close $out or die "$output: $!";
