/* Loads a MIDI file with libsmf and prints its event count (peer of ruvo-notes --summary). */
#include <smf.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    smf_t* smf = smf_load(argv[1]);
    if (!smf) return 2;
    long events = 0;
    for (int i = 1; i <= smf->number_of_tracks; i++)
        events += smf_get_track_by_number(smf, i)->number_of_events;
    printf("%ld\n", events);
    smf_delete(smf);
    return 0;
}
