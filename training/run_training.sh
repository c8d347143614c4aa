#!/bin/sh
# The whole recipe, in the order it was run here (see README.md for the time of each step).
# Run from the repository root after building orvane-fbank; generated files go to training/work/.
set -e
cd "$(dirname "$0")"
PY=/usr/bin/python3
export OMP_WAIT_POLICY=PASSIVE OPENBLAS_NUM_THREADS=1

# Exports a checkpoint into assets/ (finish CKPT [fp32|fp16|int8], how the file stores the weight
# matrices), checks the export chunk by chunk against PyTorch and evaluates it through the library.
finish() {
    $PY export.py --ckpt "$1" --weights "${2:-fp32}" --ref-feats work/feats/test/t0000_vi_clean.npy \
        work/feats/test/t0001_vi-vn-x-central_20.npy work/feats/test/t0002_vi-vn-x-south_10.npy \
        work/feats/test/t0050_vi_clean.npy work/feats/test/t0100_vi-vn-x-south_clean.npy
    work/check_stream ../assets/asr_model.onnx $(cat work/check/pairs.txt)
    $PY evaluate.py --backend lib --homophones
}
# Synthesises fresh training sets of 14000 utterances from the larger text pool, one per seed:
# fresh_sets WEIGHTS SEED...
fresh_sets() {
    w=$1; shift
    for S in "$@"; do
        $PY tts.py --text work/text_big/train.txt --out work/wav/train$S --manifest work/train$S.tsv --num 14000 \
            --seed $S --jobs 2 --weights $w
        $PY feats.py --manifest work/train$S.tsv --feats work/feats/train$S
    done
}

$PY corpus.py --seed 9
$PY tts.py --text work/text/train.txt --out work/wav/train --manifest work/train.tsv --num 5000 --seed 1 --jobs 2
$PY feats.py --manifest work/train.tsv --feats work/feats/train
$PY tts.py --test --text work/text/test.txt --out work/wav/test --manifest work/test.tsv --test-sentences 120 --seed 2 --jobs 1
$PY feats.py --manifest work/test.tsv --feats work/feats/test

# Phase 1: utterances of at most 2.2 s only, constant learning rate, 2000 steps: CTC leaves its
# blank/prior plateau here (on all data at once it had not after 800 steps).
$PY -u train.py --max-len 220 --sorted-epochs 0 --max-frames 5000 --warmup 50 --hold 100000 \
    --peak-lr 1e-3 --epochs 1000 --max-steps 2000 > work/train.log 2>&1
# Phase 2: all utterances, 1e-3 up to step 3500, then inverse square root decay.
$PY -u train.py --sorted-epochs 0 --max-frames 5000 --warmup 50 --hold 3500 --peak-lr 1e-3 \
    --epochs 1000 --max-steps ${PHASE2_STEPS:-4592} >> work/train.log 2>&1
# Phase 3: a lower constant learning rate to settle.
$PY -u train.py --sorted-epochs 0 --max-frames 5000 --warmup 1 --hold 100000 --peak-lr 3e-4 \
    --epochs 1000 --max-steps ${PHASE3_STEPS:-6441} >> work/train.log 2>&1
$PY -u train.py --sorted-epochs 0 --max-frames 5000 --warmup 1 --hold 100000 --peak-lr 1.5e-4 \
    --epochs 1000 --max-steps ${PHASE4_STEPS:-7501} >> work/train.log 2>&1

# the stream check is plain ONNX Runtime, independent of the library
g++ -std=c++17 -O2 -I../third_party/onnxruntime/include check/check_stream.cc -o work/check_stream \
    -L../third_party/onnxruntime/lib -lonnxruntime -Wl,-rpath,"$(cd ../third_party/onnxruntime/lib && pwd)"
finish work/ckpt/last.pt

# Second run (a later session), from the weights above (checkpoint/final.pt) with the vocabulary
# kept: a larger and more varied corpus (789 more conversation sentences, the LibreOffice help
# prose, four times as many dictionary phrases), 14000 new utterances weighted towards everyday
# speech and dictionary syllables (they replace the first run's files in work/), then the same
# export and check as above.
$PY corpus.py --seed 9 --dict 12000 --vocab ../assets/asr_vocab.txt
$PY tts.py --text work/text/train.txt --out work/wav/train --manifest work/train.tsv --num 14000 --seed 11 \
    --jobs 2 --weights everyday=0.4,gettext=0.12,manpages=0.07,maintguide=0.07,officehelp=0.12,dict=0.22
$PY feats.py --manifest work/train.tsv --feats work/feats/train
$PY tts.py --test --text work/text/test.txt --out work/wav/test --manifest work/test.tsv --test-sentences 120 \
    --seed 2 --jobs 1
$PY feats.py --manifest work/test.tsv --feats work/feats/test

# Training of the second run: three epochs at 5e-4 from the committed weights (new optimiser),
# five more without dropout and time-frequency masks (the model underfitted: training error as high
# as test error; afterwards it overfitted, 4.8 % against 10.5 % CER), then 14000 fresh utterances
# (seed 12) with the regularisation back and a falling rate. (Here the first run's weights were the
# committed checkpoint/final.pt of the time; a rerun starts from its own first run, moved aside so
# that train.py does not resume it with the old optimiser.)
mv work/ckpt work/ckpt1
$PY -u train.py --vocab ../assets/asr_vocab.txt --init work/ckpt1/last.pt --sorted-epochs 0 --max-frames 5000 \
    --warmup 1 --hold 1000000 --peak-lr 5e-4 --epochs 1000 --max-steps 10204 > work/train2.log 2>&1
$PY -u train.py --vocab ../assets/asr_vocab.txt --sorted-epochs 0 --max-frames 5000 --warmup 1 --hold 1000000 \
    --peak-lr 5e-4 --epochs 1000 --dropout 0 --no-specaug --max-steps 14709 >> work/train2.log 2>&1
$PY tts.py --text work/text/train.txt --out work/wav/train2 --manifest work/train2.tsv --num 14000 --seed 12 \
    --jobs 2 --weights everyday=0.4,gettext=0.12,manpages=0.07,maintguide=0.07,officehelp=0.12,dict=0.22
$PY feats.py --manifest work/train2.tsv --feats work/feats/train2
BOTH="--manifest work/train.tsv --feats work/feats/train --manifest work/train2.tsv --feats work/feats/train2"
$PY -u train.py --vocab ../assets/asr_vocab.txt $BOTH --sorted-epochs 0 --max-frames 5000 --warmup 1 --hold 1000000 \
    --peak-lr 3e-4 --epochs 1000 --max-steps 19089 >> work/train2.log 2>&1
$PY tts.py --text work/text/train.txt --out work/wav/train3 --manifest work/train3.tsv --num 14000 --seed 13 \
    --jobs 1 --weights everyday=0.4,gettext=0.12,manpages=0.07,maintguide=0.07,officehelp=0.12,dict=0.22
$PY feats.py --manifest work/train3.tsv --feats work/feats/train3
ALL="$BOTH --manifest work/train3.tsv --feats work/feats/train3"
$PY -u train.py --vocab ../assets/asr_vocab.txt $ALL --sorted-epochs 0 --max-frames 5000 --warmup 1 --hold 1000000 \
    --peak-lr 1.5e-4 --epochs 1000 --max-steps 20903 >> work/train2.log 2>&1
$PY -u train.py --vocab ../assets/asr_vocab.txt $ALL --sorted-epochs 0 --max-frames 5000 --warmup 1 --hold 1000000 \
    --peak-lr 6e-5 --epochs 1000 --max-steps 22391 >> work/train2.log 2>&1
finish work/ckpt/last.pt

# Third run (a later session), from the second run's weights and optimiser state (work/ckpt/last.pt):
# a three times larger text pool with the same held-out set (--keep-test), then nine fresh sets of
# 14000 utterances (seeds 14-22; more dictionary strings) synthesised one after another while training
# went on. Each phase trains on the newest set and the one before it; a phase ended when the next set
# was ready (the step limits below are where they ended) or when the learning rate stepped down.
$PY corpus.py --seed 9 --everyday 120000 --dict 36000 --vocab ../assets/asr_vocab.txt \
    --keep-test work/text/test.txt --out work/text_big
W=everyday=0.38,dict=0.28,gettext=0.11,officehelp=0.10,manpages=0.065,maintguide=0.065
fresh_sets $W 14 15 16 17 18 19 20 21 22
pair() { echo "--manifest work/train$1.tsv --feats work/feats/train$1 --manifest work/train$2.tsv --feats work/feats/train$2"; }
T="$PY -u train.py --vocab ../assets/asr_vocab.txt --sorted-epochs 0 --max-frames 5000 --warmup 1 --hold 1000000 --epochs 1000"
$T $ALL --peak-lr 3e-4 --max-steps 23341 > work/train3.log 2>&1
$T $(pair 14 3) --peak-lr 3e-4 --max-steps 24141 >> work/train3.log 2>&1
$T $(pair 15 14) --peak-lr 3e-4 --max-steps 24937 >> work/train3.log 2>&1
$T $(pair 16 15) --peak-lr 3e-4 --max-steps 25687 >> work/train3.log 2>&1
$T $(pair 17 16) --peak-lr 3e-4 --max-steps 26464 >> work/train3.log 2>&1
$T $(pair 18 17) --peak-lr 3e-4 --max-steps 26677 >> work/train3.log 2>&1
$T $(pair 18 17) --peak-lr 1.5e-4 --max-steps 27189 >> work/train3.log 2>&1
$T $(pair 19 18) --peak-lr 1.5e-4 --max-steps 28055 >> work/train3.log 2>&1
$T $(pair 20 19) --peak-lr 1.5e-4 --max-steps 28499 >> work/train3.log 2>&1
$T $(pair 20 19) --peak-lr 6e-5 --max-steps 28730 >> work/train3.log 2>&1
$T $(pair 21 20) --peak-lr 6e-5 --max-steps 29557 >> work/train3.log 2>&1
$T $(pair 22 21) --peak-lr 6e-5 --max-steps 30744 >> work/train3.log 2>&1
finish work/ckpt/last.pt

# The fourth run: eight more fresh sets (seeds 23-30) with fewer dictionary strings, the learning rate
# stepping down from 6e-5 to 1.5e-5; each phase pairs the newest set with one last seen long ago.
W4=everyday=0.42,dict=0.20,gettext=0.12,officehelp=0.10,manpages=0.08,maintguide=0.08
fresh_sets $W4 23 24 25 26 27 28 29 30
snap() { cp work/ckpt/last.pt work/ckpt/avg_$1.pt; }
$T $(pair 16 17) --peak-lr 6e-5 --max-steps 31442 >> work/train4.log 2>&1
$T $(pair 23 14) --peak-lr 6e-5 --max-steps 32300 >> work/train4.log 2>&1
$T $(pair 24 15) --peak-lr 6e-5 --max-steps 32582 >> work/train4.log 2>&1
$T $(pair 24 15) --peak-lr 3e-5 --max-steps 32887 >> work/train4.log 2>&1
$T $(pair 25 16) --peak-lr 3e-5 --max-steps 33643 >> work/train4.log 2>&1
$T $(pair 26 17) --peak-lr 3e-5 --max-steps 34417 >> work/train4.log 2>&1 && snap 1
$T $(pair 26 17) --peak-lr 1.5e-5 --max-steps 34419 >> work/train4.log 2>&1
$T $(pair 27 18) --peak-lr 1.5e-5 --max-steps 34692 >> work/train4.log 2>&1 && snap 2
$T $(pair 27 18) --peak-lr 1.5e-5 --max-steps 34914 >> work/train4.log 2>&1 && snap 3
$T $(pair 27 18) --peak-lr 1.5e-5 --max-steps 35164 >> work/train4.log 2>&1
$T $(pair 28 19) --peak-lr 1.5e-5 --max-steps 35462 >> work/train4.log 2>&1 && snap 4
$T $(pair 28 19) --peak-lr 1.5e-5 --max-steps 35839 >> work/train4.log 2>&1
$T $(pair 29 20) --peak-lr 1.5e-5 --max-steps 35859 >> work/train4.log 2>&1 && snap 5
# the mean of the last five checkpoints is the committed model (0.02 points better than the last one)
$PY average.py --out work/ckpt/avg.pt work/ckpt/avg_1.pt work/ckpt/avg_2.pt work/ckpt/avg_3.pt \
    work/ckpt/avg_4.pt work/ckpt/avg_5.pt
finish work/ckpt/avg.pt

# The fifth run: the fourth run's model grown to nine layers (three new layers on top, their residual
# branches starting at zero; new optimiser), trained on the fresh sets of the third and fourth runs,
# three sets per phase, the rate stepping down 3e-4 -> 1.5e-4 -> 6e-5 -> 3e-5. The first phase was
# cut by the end of a session (resumed from its last.pt, step 38072).
sets() { for s in "$@"; do echo "--manifest work/train$s.tsv --feats work/feats/train$s"; done; }
T9="$T --layers 9 --ckpt-dir work/ckpt9"
$PY -u train.py --vocab ../assets/asr_vocab.txt --init work/ckpt/avg.pt --layers 9 --ckpt-dir work/ckpt9 \
    --sorted-epochs 0 --max-frames 5000 --warmup 300 --hold 1000000 --epochs 1000 $(sets 29 30 28) \
    --peak-lr 3e-4 --max-steps 38072 > work/train9.log 2>&1
$T9 $(sets 23 24 25) --peak-lr 3e-4 --max-steps 40085 >> work/train9.log 2>&1
$T9 $(sets 26 27 22) --peak-lr 1.5e-4 --max-steps 44454 >> work/train9.log 2>&1
$T9 $(sets 21 20 19) --peak-lr 6e-5 --max-steps 47221 >> work/train9.log 2>&1
snap9() { cp work/ckpt9/last.pt work/ckpt9/avg_$1.pt; }
$T9 $(sets 18 17 16) --peak-lr 3e-5 --max-steps 47580 >> work/train9.log 2>&1 && snap9 1
$T9 $(sets 18 17 16) --peak-lr 3e-5 --max-steps 48069 >> work/train9.log 2>&1 && snap9 2
$T9 $(sets 18 17 16) --peak-lr 3e-5 --max-steps 48492 >> work/train9.log 2>&1 && snap9 3
$T9 $(sets 18 17 16) --peak-lr 3e-5 --max-steps 48933 >> work/train9.log 2>&1 && snap9 4
$T9 $(sets 18 17 16) --peak-lr 3e-5 --max-steps 49107 >> work/train9.log 2>&1 && snap9 5
# the mean of the phase's five checkpoints is the committed model (0.05 points better than the last one)
$PY average.py --out work/ckpt9/avg.pt work/ckpt9/avg_1.pt work/ckpt9/avg_2.pt work/ckpt9/avg_3.pt \
    work/ckpt9/avg_4.pt work/ckpt9/avg_5.pt
finish work/ckpt9/avg.pt

# The sixth run: the fifth run's mean weights grown to twelve layers (three more on top, residual
# branches starting at zero; new optimiser warmed up over 300 steps), trained on sets 19-30 again,
# three sets per phase, the rate stepping down 2e-4 -> 1e-4 -> 5e-5 -> 2.5e-5 (each phase was ended
# by the clock; the step limits below are where they stopped).
T12="$T --ckpt-dir work/ckpt12"
$PY -u train.py --vocab ../assets/asr_vocab.txt --init work/ckpt9/avg.pt --layers 12 --ckpt-dir work/ckpt12 \
    --sorted-epochs 0 --max-frames 5000 --warmup 300 --hold 1000000 --epochs 1000 $(sets 29 30 28) \
    --peak-lr 2e-4 --max-steps 51456 > work/train12.log 2>&1
$T12 $(sets 23 24 25) --peak-lr 1e-4 --max-steps 53931 >> work/train12.log 2>&1
$T12 $(sets 26 27 22) --peak-lr 5e-5 --max-steps 55993 >> work/train12.log 2>&1
$T12 $(sets 21 20 19) --peak-lr 2.5e-5 --max-steps 57610 >> work/train12.log 2>&1
# the last checkpoint is the committed model: the mean of five checkpoints of the last phase (steps
# 56307-57610) was 0.06 points of CER worse, its first one being too early in the phase
finish work/ckpt12/last.pt

# The seventh run: the sixth run's last checkpoint resumed with its optimiser state (a copy of
# work/ckpt12/last.pt in work/ckpt13), annealed further, the sets the sixth run had not used (14-18) first:
# 5e-5 -> 2.5e-5 -> 1.25e-5, three sets per phase, each phase ended by the clock. The checkpoint
# after the 2.5e-5 phase is the committed model (the 1.25e-5 phase and the mean of the two were
# 0.03-0.05 points of CER worse).
mkdir -p work/ckpt13 && cp work/ckpt12/last.pt work/ckpt13/last.pt
T13="$T --ckpt-dir work/ckpt13"
$T13 $(sets 14 15 16) --peak-lr 5e-5 --max-steps 61371 >> work/train13.log 2>&1
$T13 $(sets 17 18 29) --peak-lr 2.5e-5 --max-steps 63946 >> work/train13.log 2>&1
finish work/ckpt13/last.pt

# The eighth run: the seventh run's committed weights with every feed-forward block widened 384 -> 768
# (new hidden units start with zero output weights), a new optimiser warmed up over 300 steps, three
# sets of the earlier runs per phase, 8e-5 -> 4e-5 -> 2e-5, each phase ended by the clock (the step
# limits below are where they stopped). The last checkpoint is the committed model, exported with
# fp16 weights.
T14="$T --ckpt-dir work/ckpt14"
$T14 --init work/ckpt13/last.pt --ffn 768 --warmup 300 $(sets 19 20 21) --peak-lr 8e-5 --max-steps 67530 \
    > work/train14.log 2>&1
$T14 $(sets 22 27 14) --peak-lr 4e-5 --max-steps 69378 >> work/train14.log 2>&1
$T14 $(sets 15 16 17) --peak-lr 2e-5 --max-steps 70936 >> work/train14.log 2>&1
finish work/ckpt14/last.pt fp16

# The ninth run: fresh audio again, on a new machine. Eight new sets of 14000 utterances: seeds 31
# and 32 from the same text pool, seeds 33-38 from a second pool drawn with text seed 10 (new
# dictionary strings and generated everyday sentences, the same held-out set kept out). The
# committed weights with a new optimiser: 3e-5 on set 31, then, with the auxiliary tone loss
# (weight 0.3, classifier on the last layer), 2e-5 on sets 32-34 and 1e-5 on sets 35-37, each phase
# ended by the clock.
$PY corpus.py --seed 10 --everyday 120000 --dict 36000 --vocab ../assets/asr_vocab.txt \
    --keep-test work/text/test.txt --out work/text_s10
for S in 31 32; do
    $PY tts.py --text work/text_big/train.txt --out work/wav/train$S --manifest work/train$S.tsv --num 14000 \
        --seed $S --jobs 2 --weights $W4
    $PY feats.py --manifest work/train$S.tsv --feats work/feats/train$S
done
for S in 33 34 35 36 37 38; do
    $PY tts.py --text work/text_s10/train.txt --out work/wav/train$S --manifest work/train$S.tsv --num 14000 \
        --seed $S --jobs 2 --weights $W4
    $PY feats.py --manifest work/train$S.tsv --feats work/feats/train$S
done
T15="$T --ckpt-dir work/ckpt15"
$T15 --init checkpoint/final.pt --warmup 300 $(sets 31) --peak-lr 3e-5 --max-steps 72058 > work/train15.log 2>&1
$T15 $(sets 32 33 34) --peak-lr 2e-5 --tone-weight 0.3 --max-steps 74569 >> work/train15.log 2>&1
cp work/ckpt15/last.pt work/ckpt15/ph_2e-5.pt
$T15 $(sets 35 36 37) --peak-lr 1e-5 --tone-weight 0.3 --max-steps 76050 >> work/train15.log 2>&1
# The committed model is the mean of the checkpoint at the end of the first pass over set 31 (step
# 71837, work/ckpt15/epoch001.pt) and the one after the 2e-5 phase; the 1e-5 phase with its
# snapshots made no further gain.
$PY average.py --out work/ckpt15/avg.pt work/ckpt15/epoch001.pt work/ckpt15/ph_2e-5.pt
finish work/ckpt15/avg.pt fp16

# The tenth run: real text and varied voices. The pool takes Wikipedia, Tatoeba, Common Voice and UD
# (REAL, a folder holding wiki.txt.xz, tatoeba.txt, commonvoice.txt, ud_vtb.txt and their SOURCES.md);
# their held-out and dev sentences are drawn first, then the earlier held-out set is kept out too.
# REAL_DEV: the recorded-speech dev set (a folder with manifest.tsv and its WAV files), measured only.
REAL=${REAL:-work/real-text}
REAL_DEV=${REAL_DEV:-work/real-words-dev}
V2=${V2:-work/text_v2}
$PY corpus.py --seed 9 --dict 12000 --vocab ../assets/asr_vocab.txt --out work/text
$PY corpus.py --seed 9 --everyday 40000 --dict 36000 --vocab ../assets/asr_vocab.txt --keep-test work/text/test.txt \
    --real-text $REAL --out $V2
# held-out audio: the earlier set (120 sentences) and every held-out sentence of the new sources, three
# voices, clean, 20 dB and 10 dB; the dev split the same way
E=work/eval
$PY tts.py --test --text work/text/test.txt --out $E/wav/test_old --manifest $E/test_old.tsv --test-sentences 120 --seed 2 --jobs 2
grep -P "^(wiki|tatoeba|commonvoice|ud)\t" $V2/test.tsv > work/test_new.tsv
$PY tts.py --test --text work/test_new.tsv --out $E/wav/test_new --manifest $E/test_new.tsv --test-sentences 0 --prefix n --seed 3 --jobs 2
$PY tts.py --test --text $V2/dev.tsv --out $E/wav/dev --manifest $E/dev.tsv --test-sentences 0 --prefix d --seed 4 --jobs 2
# what the library makes of them, and of the recorded speech (never trained on); the new sources are
# scored on every fourth sentence (the machine was shared: 1575 of the 6300 utterances)
awk -F'\t' '{i=substr($1,2,4)+0; if (i%4==0) print}' $E/test_new.tsv > $E/test_new_q.tsv
$PY feats.py --manifest $E/test_new.tsv --feats $E/feats/test_new
$PY feats.py --manifest $E/test_old.tsv --feats $E/feats/test_old
$PY evaluate.py --backend lib --manifest $E/test_new_q.tsv --sources $V2/test.tsv
$PY evaluate.py --backend lib --manifest $E/test_old.tsv --sources $V2/test.tsv
$PY evaluate.py --backend lib --real-dev $REAL_DEV
# how far each augmentation moves synthetic audio towards the recordings (no training involved)
$PY augment_distance.py --real $REAL_DEV --text $V2/dev.tsv --num 100 --jobs 1
# one fresh augmented set of 8000 utterances (more was not trainable in the time), fine-tuned from the
# committed weights at 1e-4 after 30 warm-up steps, ended by the clock
W10=tatoeba=0.2,commonvoice=0.12,wiki=0.2,ud=0.06,everyday=0.14,dict=0.08,gettext=0.08,officehelp=0.05,manpages=0.035,maintguide=0.035
$PY tts.py --text $V2/train.tsv --out work/wav/train41 --manifest work/train41.tsv --num 8000 --seed 41 --jobs 2 \
    --augment all --weights $W10
$PY feats.py --manifest work/train41.tsv --feats work/feats/train41
# (checkpoint/final.pt of the time: the ninth run's weights)
T41="$T --warmup 30 --ckpt-dir work/ckpt41 $(sets 41)"
$T41 --init checkpoint/final.pt --peak-lr 1e-4 --max-steps 75091 > work/train41.log 2>&1
$T41 --peak-lr 3e-5 --max-steps 75383 >> work/train41.log 2>&1
# the exported model: better on the new sources (9.03 / 28.00 against 10.28 / 31.80 through the
# library), worse on the earlier held-out set (5.39 / 14.94 against 5.00 / 14.09), no recording right
$PY export.py --ckpt work/ckpt41/last.pt --weights fp16 --ref-feats $E/feats/test_old/t0000_vi_clean.npy \
    $E/feats/test_new/n0000_vi_clean.npy $E/feats/test_new/n0360_vi-vn-x-south_10.npy
work/check_stream ../assets/asr_model.onnx $(cat work/check/pairs.txt)
# trained on at 3e-5 to step 76026 (the rest of the set's first pass): level with the exported model
# on both held-out sets (8.37 / 26.12 and 5.48 / 15.03, PyTorch greedy), not exported
cp work/ckpt41/last.pt work/ckpt41/ph_3e-5.pt  # the exported weights
$T41 --peak-lr 3e-5 --max-steps 76026 >> work/train41.log 2>&1

# A trial after the tenth run (not exported: README.md, "A trial after the tenth run"): two more fresh
# sets from the committed weights, the checkpoint chosen on every sixth dev sentence.
awk -F'\t' 'NR%6==0' $V2/dev.tsv > work/dev_sub.tsv
$PY tts.py --test --text work/dev_sub.tsv --out $E/wav/devs --manifest $E/devs.tsv --test-sentences 0 --prefix d --seed 4 --jobs 2
$PY feats.py --manifest $E/devs.tsv --feats $E/feats/devs
grep -P "^(wiki|tatoeba|commonvoice|ud)\t" $V2/test.tsv | awk 'NR%4==1' > work/test_new_q.txt
$PY tts.py --test --text work/test_new_q.txt --out $E/wav/test_nq --manifest $E/test_nq.tsv --test-sentences 0 --prefix n --seed 3 --jobs 2
$PY feats.py --manifest $E/test_nq.tsv --feats $E/feats/test_nq
W11=tatoeba=0.18,commonvoice=0.11,wiki=0.18,ud=0.06,everyday=0.16,dict=0.08,gettext=0.09,officehelp=0.05,manpages=0.045,maintguide=0.045
for S in 42 43; do
    $PY tts.py --text $V2/train.tsv --out work/wav/train$S --manifest work/train$S.tsv --num 8000 --seed $S --jobs 2 \
        --augment all --weights $W11
    $PY feats.py --manifest work/train$S.tsv --feats work/feats/train$S
done
$T --warmup 30 --ckpt-dir work/ckpt42 $(sets 42) --init checkpoint/final.pt --peak-lr 1e-4 --max-steps 76286 > work/train42.log 2>&1
$T --warmup 1 --ckpt-dir work/ckpt42 $(sets 43) --peak-lr 5e-5 --max-steps 76929 >> work/train42.log 2>&1
$PY evaluate.py --backend torch --weights fp16 --ckpt work/ckpt42/epoch002.pt --manifest $E/devs.tsv --feats $E/feats/devs \
    --sources $V2/dev.tsv
$PY export.py --ckpt work/ckpt42/epoch002.pt --weights fp16 --model-dir work/m11 --ref-dir work/check \
    --ref-feats $E/feats/test_old/t0000_vi_clean.npy $E/feats/test_nq/n0000_vi_clean.npy $E/feats/test_nq/n0040_vi-vn-x-south_10.npy
work/check_stream work/m11/model.onnx $(cat work/check/pairs.txt)
for C in '{}' '{"lm": false}'; do
    $PY evaluate.py --backend lib --model work/m11 --config "$C" --manifest $E/test_nq.tsv --sources $V2/test.tsv
    $PY evaluate.py --backend lib --model work/m11 --config "$C" --manifest $E/test_old.tsv --sources $V2/test.tsv
    $PY evaluate.py --backend lib --model work/m11 --config "$C" --real-dev $REAL_DEV
done

# A trial with Festival's voices (not exported: README.md, "A trial with Festival's voices"): two fresh
# sets with half of the utterances said by six Festival voices, from the committed weights; the committed
# weights and the result averaged 1 : 2, chosen on the dev audio. Shipping needs --festival-voices kal.
awk 'NR%2==1' work/test_new_q.txt > work/test_new_h.txt
awk 'NR%3==0' work/dev_sub.tsv > work/dev_fest.tsv
$PY tts.py --test --text work/test_new_h.txt --out $E/wav/test_fest --manifest $E/test_fest.tsv --test-sentences 0 \
    --prefix f --seed 5 --test-voices fest-kal,fest-lj
$PY tts.py --test --text work/dev_fest.tsv --out $E/wav/dev_fest --manifest $E/dev_fest.tsv --test-sentences 0 \
    --prefix g --seed 6 --test-voices fest-kal,fest-lj
$PY feats.py --manifest $E/test_fest.tsv --feats $E/feats/test_fest
$PY feats.py --manifest $E/dev_fest.tsv --feats $E/feats/dev_fest
for S in 44 45; do
    $PY tts.py --text $V2/train.tsv --out work/wav/train$S --manifest work/train$S.tsv --num 8000 --seed $S --jobs 2 \
        --augment all --festival 0.5 --festival-voices kal,pc,lp,dita,machac,mv --weights $W11
    $PY feats.py --manifest work/train$S.tsv --feats work/feats/train$S
done
$T --warmup 30 --epochs 1 --ckpt-dir work/ckpt44 $(sets 44) --init checkpoint/final.pt --peak-lr 1e-4 > work/train44.log 2>&1
$T --warmup 1 --epochs 1 --ckpt-dir work/ckpt45 $(sets 45) --init work/ckpt44/epoch001.pt --peak-lr 5e-5 > work/train45.log 2>&1
$PY average.py --out work/ckpt45/avg_b1_2.pt checkpoint/final.pt work/ckpt45/epoch001.pt work/ckpt45/epoch001.pt
$PY export.py --ckpt work/ckpt45/avg_b1_2.pt --weights fp16 --model-dir work/m12t --ref-dir work/check \
    --ref-feats $E/feats/test_old/t0000_vi_clean.npy $E/feats/test_fest/f0000_fest-lj_clean.npy
work/check_stream work/m12t/model.onnx $(cat work/check/pairs.txt)
for C in '{}' '{"lm": false}'; do
    for M in test_fest test_nq test_old; do
        $PY evaluate.py --backend lib --model work/m12t --config "$C" --manifest $E/$M.tsv --sources $V2/test.tsv
    done
    $PY evaluate.py --backend lib --model work/m12t --config "$C" --real-dev $REAL_DEV
done
# The same with the permissively licensed voice only: sets 44 and 45 without the other five voices
for S in 44 45; do awk -F'\t' '$3 !~ /^fest-/ || $3 == "fest-kal"' work/train$S.tsv > work/train${S}k.tsv; done
$T --warmup 30 --epochs 1 --ckpt-dir work/ckpt44k --manifest work/train44k.tsv --feats work/feats/train44 \
    --init checkpoint/final.pt --peak-lr 1e-4 > work/train44k.log 2>&1
$T --warmup 1 --epochs 1 --ckpt-dir work/ckpt45k --manifest work/train45k.tsv --feats work/feats/train45 \
    --init work/ckpt44k/epoch001.pt --peak-lr 5e-5 > work/train45k.log 2>&1
$PY average.py --out work/ckpt45k/avg_b1_2.pt checkpoint/final.pt work/ckpt45k/epoch001.pt work/ckpt45k/epoch001.pt
$PY export.py --ckpt work/ckpt45k/avg_b1_2.pt --weights fp16 --model-dir work/m12k --ref-dir work/check \
    --ref-feats $E/feats/test_old/t0000_vi_clean.npy $E/feats/test_fest/f0000_fest-lj_clean.npy
work/check_stream work/m12k/model.onnx $(cat work/check/pairs.txt)
for C in '{}' '{"lm": false}'; do
    for M in devs dev_fest; do
        $PY evaluate.py --backend lib --model work/m12k --config "$C" --manifest $E/$M.tsv --sources $V2/dev.tsv
    done
    for M in test_fest test_nq test_old; do
        $PY evaluate.py --backend lib --model work/m12k --config "$C" --manifest $E/$M.tsv --sources $V2/test.tsv
    done
    $PY evaluate.py --backend lib --model work/m12k --config "$C" --real-dev $REAL_DEV
done
# The current model: the average exported to ../assets/ and kept as checkpoint/final.pt
$PY export.py --ckpt work/ckpt45k/avg_b1_2.pt --weights fp16 --ref-dir work/check \
    --ref-feats $E/feats/test_old/t0000_vi_clean.npy $E/feats/test_fest/f0000_fest-lj_clean.npy $E/feats/test_nq/n0000_vi_clean.npy
work/check_stream ../assets/asr_model.onnx $(cat work/check/pairs.txt)
cp work/ckpt45k/avg_b1_2.pt checkpoint/final.pt

# Thirteenth run (README.md, "The thirteenth run"): half of two fresh sets said by the permissively
# licensed Festival voices (set 46: kal; set 47: kal and ked), from the current weights; averaged 1 : 1
# and 1 : 2 with them, measured on the dev audio.
for S in 46 47; do
    V=kal; [ $S = 47 ] && V=kal,ked
    $PY tts.py --text $V2/train.tsv --out work/wav/train$S --manifest work/train$S.tsv --num 8000 --seed $S --jobs 2 \
        --augment all --festival 0.5 --festival-voices $V --weights $W11
    $PY feats.py --manifest work/train$S.tsv --feats work/feats/train$S
done
$T --warmup 30 --epochs 1 --ckpt-dir work/ckpt46 $(sets 46) --init checkpoint/final.pt --peak-lr 1e-4 > work/train46.log 2>&1
$T --warmup 1 --epochs 1 --ckpt-dir work/ckpt47 $(sets 47) --init work/ckpt46/epoch001.pt --peak-lr 5e-5 > work/train47.log 2>&1
$PY average.py --out work/ckpt47/avg_b1_2.pt checkpoint/final.pt work/ckpt47/epoch001.pt work/ckpt47/epoch001.pt
$PY average.py --out work/ckpt47/avg_b1_1.pt checkpoint/final.pt work/ckpt47/epoch001.pt
for M in m13:avg_b1_2 m13e:avg_b1_1; do
    $PY export.py --ckpt work/ckpt47/${M#*:}.pt --weights fp16 --model-dir work/${M%:*}
    L="$PY evaluate.py --backend lib --model work/${M%:*}"
    $L --config '{"lm": false}' --real-dev $REAL_DEV
    $L --real-dev $REAL_DEV
    $L --config '{"lm": false}' --manifest $E/dev_fest.tsv --sources $V2/dev.tsv
    $L --config '{"lm": false}' --manifest $E/devs.tsv --sources $V2/dev.tsv
done
for C in '{}' '{"lm": false}'; do
    for M in test_fest test_nq test_old; do
        $PY evaluate.py --backend lib --model work/m13e --config "$C" --manifest $E/$M.tsv --sources $V2/test.tsv
    done
done

# Fourteenth run (README.md, "The fourteenth run", not exported): one fresh set, a seventh said by kal
# and ked, one pass at 5e-5 from the current weights, averaged 1 : 1 with them.
$PY tts.py --text $V2/train.tsv --out work/wav/train48 --manifest work/train48.tsv --num 8000 --seed 48 --jobs 2 \
    --augment all --festival 0.15 --festival-voices kal,ked --weights $W11
$PY feats.py --manifest work/train48.tsv --feats work/feats/train48
$T --warmup 30 --epochs 1 --ckpt-dir work/ckpt48 $(sets 48) --init checkpoint/final.pt --peak-lr 5e-5 > work/train48.log 2>&1
$PY average.py --out work/ckpt48/avg_b1_1.pt checkpoint/final.pt work/ckpt48/epoch001.pt
$PY export.py --ckpt work/ckpt48/avg_b1_1.pt --weights fp16 --model-dir work/m14e
for C in '{}' '{"lm": false}'; do
    $PY evaluate.py --backend lib --model work/m14e --config "$C" --real-dev $REAL_DEV
    for M in devs:dev dev_fest:dev test_fest:test test_nq:test test_old:test; do
        $PY evaluate.py --backend lib --model work/m14e --config "$C" --manifest $E/${M%:*}.tsv --sources $V2/${M#*:}.tsv
    done
done

# The tone probe (README.md, "The model does not hear tones"): the models of the second and ninth
# runs from git history (model folders of their assets/asr_model.onnx and asr_vocab.txt as
# model.onnx and units.txt), the current one with what its features and its layers hold.
$PY tone_probe.py --features --layers checkpoint/final.pt
# Four short fine-tunes on random dictionary strings alone (set 50), each exported to a model folder
# and probed: all voices; with the pitch path; the northern and southern voices without the variants
# whose tone contours disagree, at 1e-4 and at 5e-4.
$PY tts.py --text $V2/train.tsv --out work/wav/train50 --manifest work/train50.tsv --num 3000 --seed 50 --jobs 1 \
    --augment all --weights dict=1.0
$PY feats.py --manifest work/train50.tsv --feats work/feats/train50
awk -F'\t' '$3 != "vi-vn-x-central" && $4 !~ /^(aunty|grandpa|grandma|rob)/' work/train50.tsv > work/train50ns.tsv
T50="$T --warmup 30 --init checkpoint/final.pt --feats work/feats/train50"
$T50 --epochs 1 --ckpt-dir work/ckpt50 --manifest work/train50.tsv --peak-lr 1e-4 > work/train50.log 2>&1
$T50 --epochs 2 --ckpt-dir work/ckpt50p --manifest work/train50.tsv --pitch-ch 48 --new-lr 1e-3 --peak-lr 5e-5 \
    > work/train50p.log 2>&1
$T50 --epochs 3 --ckpt-dir work/ckpt50ns --manifest work/train50ns.tsv --peak-lr 1e-4 > work/train50ns.log 2>&1
$T50 --epochs 4 --ckpt-dir work/ckpt50h --manifest work/train50ns.tsv --peak-lr 5e-4 > work/train50h.log 2>&1
for M in 50:epoch001 50p:epoch002 50ns:epoch003 50h:epoch004; do
    $PY export.py --ckpt work/ckpt${M%:*}/${M#*:}.pt --weights fp16 --model-dir work/m${M%:*}
    $PY tone_probe.py --model work/m${M%:*}
done

# Fifteenth run (README.md, "The fifteenth run", not exported): strings of random-tone syllables
# (tone_text.py), espeak-ng's pitch range widened (tts.py --pitch-range), each fine-tune probed.
$PY tone_probe.py --contours
for S in 1 2 3; do
    $PY tone_text.py --text $V2/train.tsv --vocab ../assets/asr_vocab.txt --num 30000 --seed $S \
        --out work/tone_strings$([ $S = 1 ] || echo $S).tsv
done
$PY tts.py --text work/tone_strings.tsv --out work/wav/train60 --manifest work/train60.tsv --num 4500 --seed 60 --jobs 1 \
    --augment all --weights tones=1.0 --voices vi,vi-vn-x-south --skip-variants david,rob,aunty --pitch-range 100,220
$PY tts.py --text $V2/train.tsv --out work/wav/train61 --manifest work/train61.tsv --num 4500 --seed 61 --jobs 1 \
    --augment all --festival 0.15 --festival-voices kal,ked --weights $W11 --skip-variants david,rob,aunty --pitch-range 100,200
$PY tts.py --text work/tone_strings2.tsv --out work/wav/train62 --manifest work/train62.tsv --num 3000 --seed 62 --jobs 1 \
    --augment all --weights tones=1.0 --festival 1.0 --festival-voices kal,ked
# the easy set: plain voices (every variant skipped), base pitch 35-65, range 150-250 %, 70 % clean, no augmentation
NOVAR=$($PY -c "import tts; print(','.join(v for v in tts.VARIANTS if v))")
$PY tts.py --text work/tone_strings3.tsv --out work/wav/train63 --manifest work/train63.tsv --num 5000 --seed 63 --jobs 2 \
    --weights tones=1.0 --voices vi,vi-vn-x-south --skip-variants $NOVAR --pitch-range 150,250 --base-pitch 35,65 --clean 0.7
for S in 60 61 62 63; do $PY feats.py --manifest work/train$S.tsv --feats work/feats/train$S; done
T15="$PY -u train.py --vocab ../assets/asr_vocab.txt --sorted-epochs 0 --max-frames 5000 --hold 1000000 --epochs 1000 --tone-weight 0.3 --threads 1"
# A: the current weights with a pitch path, sets 60 and 61, 3e-4 (1e-3 for the pitch path)
$T15 --ckpt-dir work/ckpt60 $(sets 60 61) --pitch-ch 32 --init checkpoint/final.pt --new-lr 1e-3 --warmup 100 --peak-lr 3e-4 \
    --max-steps 78300 > work/train60.log 2>&1
# R: layers 5-12 started afresh, sets 60, 61 and 62
$T15 --ckpt-dir work/ckptR $(sets 60 61 62) --pitch-ch 32 --init checkpoint/final.pt --keep-layers 4 --layers 12 \
    --new-lr 1e-3 --warmup 100 --peak-lr 3e-4 --max-steps 76939 > work/trainR.log 2>&1
# then each on the easy set: R alone on it, A with the sentences of set 61
$T15 --warmup 30 --peak-lr 3e-4 --ckpt-dir work/ckptR2 --init work/ckptR/last.pt $(sets 63) --epochs 2 > work/trainR2.log 2>&1
$T15 --warmup 30 --peak-lr 3e-4 --ckpt-dir work/ckpt60b --init work/ckpt60/last.pt $(sets 63 61) --epochs 1 > work/train60b.log 2>&1
for M in 60:epoch001 60:epoch002 60:epoch003 R:epoch001 R2:epoch001 60b:epoch001; do
    $PY export.py --ckpt work/ckpt${M%:*}/${M#*:}.pt --weights fp16 --model-dir work/m${M%:*}_${M#*:}
    $PY tone_probe.py --model work/m${M%:*}_${M#*:}
done
# D: a dense tone target (train.py --syl-tone-weight): each syllable's frames found on the model's own
# best CTC path, the halves of the last layer's output pooled, a linear tone classifier with
# cross-entropy; from the current weights on the random-tone strings of sets 63 and 62
$PY -u train.py --vocab ../assets/asr_vocab.txt --sorted-epochs 0 --max-frames 5000 --hold 1000000 --epochs 1000 \
    --ckpt-dir work/ckptD --init checkpoint/final.pt $(sets 63 62) --syl-tone-weight 1.0 --warmup 30 --peak-lr 2e-4 \
    --stop-at 10:36 > work/trainD.log 2>&1  # 1045 steps, then resumed to 1521 with --stop-at 10:50
for M in D:epoch001 D:epoch002 D:last; do
    $PY export.py --ckpt work/ckpt${M%:*}/${M#*:}.pt --weights fp16 --model-dir work/m${M%:*}_${M#*:}
    $PY tone_probe.py --model work/m${M%:*}_${M#*:}
done

# ---- the sixteenth run: the dense tone target with sentences (not exported)
$PY tts.py --text work/text_v2/train.tsv --out work/wav/train64 --manifest work/train64.tsv --num 6000 --seed 64 --jobs 1 \
    --augment all --festival 0.15 --festival-voices kal,ked --weights $W11 --skip-variants david,rob,aunty --pitch-range 130,250
$PY feats.py --manifest work/train64.tsv --feats work/feats/train64
T16="$PY -u train.py --vocab ../assets/asr_vocab.txt --sorted-epochs 0 --max-frames 5000 --hold 1000000 --epochs 1000 --threads 1 --syl-tone-weight 1.0 --warmup 30 --peak-lr 2e-4"
# E: from D, the sentences of set 61 with the strings of sets 63 and 62, CTC on all
$T16 --ckpt-dir work/ckptE --init work/ckptD/last.pt $(sets 61 63 62) --max-steps 79366 > work/trainE.log 2>&1
# F: from the current weights, sentences only (sets 64 and 61)
$T16 --ckpt-dir work/ckptF --init checkpoint/final.pt $(sets 64 61) --max-steps 77168 > work/trainF.log 2>&1
# G: from E, sentences of set 64 with CTC, the strings of sets 63 and 62 teaching the tone target only
# (E's last.pt as it was at step 78969, while E still ran)
$T16 --ckpt-dir work/ckptG --init work/ckptE/last.pt $(sets 64 63 62) --ctc-weights 1,0,0 --epochs 2 > work/trainG.log 2>&1
# H: from the current weights at 1e-4, sentences of sets 64 and 61 with CTC, the strings with the tone target only
$T16 --peak-lr 1e-4 --ckpt-dir work/ckptH --init checkpoint/final.pt $(sets 64 61 63 62) --ctc-weights 1,1,0,0 --epochs 2 \
    > work/trainH.log 2>&1
$PY average.py --out work/ckptH/avg_1_1.pt checkpoint/final.pt work/ckptH/epoch001.pt
# J: sentences with 30 % of their syllables' tones redrawn (set 65: northern and southern voices and Festival's
# kal and ked, whose tones can be heard), with the sentences of set 64
$PY tone_text.py --text work/text_v2/train.tsv --vocab ../assets/asr_vocab.txt --num 6000 --seed 65 --redraw 0.3 \
    --out work/redrawn65.tsv
$PY tts.py --text work/redrawn65.tsv --out work/wav/train65 --manifest work/train65.tsv --num 6000 --seed 65 --jobs 1 \
    --augment all --festival 0.15 --festival-voices kal,ked --weights redrawn=1.0 --voices vi,vi-vn-x-south \
    --skip-variants david,rob,aunty --pitch-range 130,250 --clean 0.3
$PY feats.py --manifest work/train65.tsv --feats work/feats/train65
$T16 --peak-lr 1e-4 --ckpt-dir work/ckptJ --init checkpoint/final.pt $(sets 65 64) --epochs 1 > work/trainJ.log 2>&1
$PY average.py --out work/ckptJ/avg_1_1.pt checkpoint/final.pt work/ckptJ/epoch001.pt

# ---- the seventeenth run: more passes, more redrawn tones, averages (not exported)
# J resumed for a second pass over sets 65 and 64
$T16 --peak-lr 1e-4 --ckpt-dir work/ckptJ --init checkpoint/final.pt $(sets 65 64) --epochs 2 > work/trainJ3.log 2>&1
$PY average.py --out work/ckptJ/avg2_1_1.pt checkpoint/final.pt work/ckptJ/epoch002.pt
# the current weights with H's and J's first passes, 1 : 1 : 1
$PY average.py --out work/soupA.pt checkpoint/final.pt work/ckptH/epoch001.pt work/ckptJ/epoch001.pt
# set 66: as set 65 with half of the tones redrawn
$PY tone_text.py --text work/text_v2/train.tsv --vocab ../assets/asr_vocab.txt --num 6000 --seed 66 --redraw 0.5 \
    --out work/redrawn66.tsv
$PY tts.py --text work/redrawn66.tsv --out work/wav/train66 --manifest work/train66.tsv --num 6000 --seed 66 --jobs 1 \
    --augment all --festival 0.15 --festival-voices kal,ked --weights redrawn=1.0 --voices vi,vi-vn-x-south \
    --skip-variants david,rob,aunty --pitch-range 130,250 --clean 0.3
$PY feats.py --manifest work/train66.tsv --feats work/feats/train66
# K: from J after 1.15 passes (step 78161), sets 66, 65 and 64; L: from the current weights, sets 66 and 64, one pass
$T16 --peak-lr 1e-4 --ckpt-dir work/ckptK --init work/ckptJ/last.pt $(sets 66 65 64) > work/trainK.log 2>&1
$T16 --peak-lr 1e-4 --ckpt-dir work/ckptL --init checkpoint/final.pt $(sets 66 64) --epochs 1 > work/trainL.log 2>&1
# the current weights averaged with the first passes of H, J, K and L, 1 : 1 : 1 : 1 : 1 (the best of the
# run on the dev split); exported, stream check, and made the weights to continue from
$PY average.py --out work/soupC.pt checkpoint/final.pt work/ckptJ/epoch001.pt work/ckptL/epoch001.pt \
    work/ckptK/epoch001.pt work/ckptH/epoch001.pt
$PY export.py --ckpt work/soupC.pt --weights fp16 --ref-feats $(ls work/feats/train66/*.npy | head -3)
work/check_stream ../assets/asr_model.onnx $(cat work/check/pairs.txt)
cp checkpoint/final.pt work/final_run12.pt && cp work/soupC.pt checkpoint/final.pt
# Festival's held-out audio made again (as in the twelfth run) and both models scored on it
$PY tts.py --test --text work/test_new_h.txt --out $E/wav/test_fest --manifest $E/test_fest.tsv --test-sentences 0 \
    --prefix f --seed 5 --test-voices fest-kal,fest-lj --jobs 1
$PY feats.py --manifest $E/test_fest.tsv --feats $E/feats/test_fest
$PY export.py --ckpt work/final_run12.pt --weights fp16 --model-dir work/mRun12
for M in mRun12 mSoupC; do
    for C in '{"lm": false}' '{}'; do
        $PY evaluate.py --backend lib --model work/$M --config "$C" --manifest $E/test_fest.tsv --sources $V2/test.tsv
    done
done
# the next set with half of the tones redrawn (made for the next trials)
$PY tone_text.py --text work/text_v2/train.tsv --vocab ../assets/asr_vocab.txt --num 6000 --seed 67 --redraw 0.5 \
    --out work/redrawn67.tsv
$PY tts.py --text work/redrawn67.tsv --out work/wav/train67 --manifest work/train67.tsv --num 6000 --seed 67 --jobs 1 \
    --augment all --festival 0.15 --festival-voices kal,ked --weights redrawn=1.0 --voices vi,vi-vn-x-south \
    --skip-variants david,rob,aunty --pitch-range 130,250 --clean 0.3
$PY feats.py --manifest work/train67.tsv --feats work/feats/train67
# M (for the next average): from the current weights, sets 67 and 64, one pass
$T16 --peak-lr 1e-4 --ckpt-dir work/ckptM --init checkpoint/final.pt $(sets 67 64) --epochs 1 > work/trainM.log 2>&1
# N (the second of them): from the current weights, sets 66 and 65, one pass (resumable from work/ckptN/last.pt)
$T16 --peak-lr 1e-4 --ckpt-dir work/ckptN --init checkpoint/final.pt $(sets 66 65) --epochs 1 > work/trainN.log 2>&1
# (N was cut off by the end of its session; the machine that held work/ did not come back.)

# ---- the eighteenth run, on a new machine (not exported): the text pool, the dev and held-out audio and
# sets 64, 66 and 67 made again with the commands above (the dev split scores the current weights at
# 6.76 / 19.70 / 8.27 here against 6.76 / 19.73 / 8.28 before), one more set with half of the tones
# redrawn (68), and four one-pass fine-tunes from the current weights, two at a time, one thread each
$PY tone_text.py --text work/text_v2/train.tsv --vocab ../assets/asr_vocab.txt --num 6000 --seed 68 --redraw 0.5 \
    --out work/redrawn68.tsv
$PY tts.py --text work/redrawn68.tsv --out work/wav/train68 --manifest work/train68.tsv --num 6000 --seed 68 --jobs 1 \
    --augment all --festival 0.15 --festival-voices kal,ked --weights redrawn=1.0 --voices vi,vi-vn-x-south \
    --skip-variants david,rob,aunty --pitch-range 130,250 --clean 0.3
$PY feats.py --manifest work/train68.tsv --feats work/feats/train68
# (R and S were ended by the clock at 95 % and 98 % of their pass: their last.pt is what was averaged)
for R in P:66,64 Q:68,66 R:68,64 S:67,64; do
    $T16 --peak-lr 1e-4 --ckpt-dir work/ckpt${R%:*} --init checkpoint/final.pt $(sets $(echo ${R#*:} | tr , ' ')) \
        --epochs 1 > work/train${R%:*}.log 2>&1
done
# the trials alone and averaged with the current weights, each exported to a model folder and scored on
# the dev split without the language model; none beat the current weights, so none was exported
F=checkpoint/final.pt; P=work/ckptP/epoch001.pt; R=work/ckptR/last.pt; S=work/ckptS/last.pt
$PY average.py --out work/soupP.pt $F $P
$PY average.py --out work/soupPQ.pt $F $P work/ckptQ/epoch001.pt
$PY average.py --out work/soupPRS.pt $F $P $R $S
$PY average.py --out work/soupPRS2.pt $F $F $F $P $R $S
for M in P:$P Q:work/ckptQ/epoch001.pt R:$R S:$S soupP:work/soupP.pt soupPQ:work/soupPQ.pt soupPRS:work/soupPRS.pt \
         soupPRS2:work/soupPRS2.pt; do
    $PY export.py --ckpt ${M#*:} --weights fp16 --model-dir work/m${M%%:*} --ref-dir work/check_${M%%:*}
    $PY evaluate.py --backend lib --model work/m${M%%:*} --config '{"lm": false}' --manifest $E/devs.tsv --sources $V2/dev.tsv
done
# U and V: as S and P at 3e-5 (ended by the clock at 97 % and 98 % of their pass), averaged with the
# current weights 1 : 1 (U) and 1 : 1 : 1 (U and V); not exported either
$T16 --peak-lr 3e-5 --ckpt-dir work/ckptU --init checkpoint/final.pt $(sets 67 64) --epochs 1 > work/trainU.log 2>&1
$T16 --peak-lr 3e-5 --ckpt-dir work/ckptV --init checkpoint/final.pt $(sets 66 64) --epochs 1 > work/trainV.log 2>&1
$PY average.py --out work/soupU.pt $F work/ckptU/last.pt
$PY average.py --out work/soupUV.pt $F work/ckptU/last.pt work/ckptV/last.pt
for M in soupU soupUV; do
    $PY export.py --ckpt work/$M.pt --weights fp16 --model-dir work/m$M --ref-dir work/check_$M
    $PY evaluate.py --backend lib --model work/m$M --config '{"lm": false}' --manifest $E/devs.tsv --sources $V2/dev.tsv
done

# ---- the nineteenth run (not exported): the tone target on the redrawn syllables only. The redrawn sets'
# masks (which syllables' tones were drawn) come from tone_text.py run again with the same seeds, which
# writes the same sentences; then one-pass fine-tunes from the current weights with sets 64 (plain, no tone
# target) and one redrawn set (tone target on its drawn syllables), --syl-tone-weight W
for S in 66 67 68; do
    $PY tone_text.py --text work/text_v2/train.tsv --vocab ../assets/asr_vocab.txt --num 6000 --seed $S --redraw 0.5 \
        --out work/redrawn$S.tsv --masks work/masks$S.tsv
done
MASKS="--tone-masks work/masks66.tsv --tone-masks work/masks67.tsv --tone-masks work/masks68.tsv"
for R in W:68:1 X:67:3 Y:66:3 Z:68:5; do
    N=${R%%:*}; S=$(echo $R | cut -d: -f2); W=${R##*:}
    $T16 --peak-lr 1e-4 --syl-tone-weight $W $MASKS --ckpt-dir work/ckpt$N --init checkpoint/final.pt $(sets $S 64) \
        --epochs 1 > work/train$N.log 2>&1
done
# the trials alone and averaged with the current weights, scored on the dev split without the language model
# (each exported as above); none beat the current weights, so none was exported
$PY average.py --out work/soupX.pt $F work/ckptX/epoch001.pt
$PY average.py --out work/soupWX.pt $F work/ckptW/epoch001.pt work/ckptX/epoch001.pt
$PY average.py --out work/soupXYZ.pt $F work/ckptX/epoch001.pt work/ckptY/epoch001.pt work/ckptZ/epoch001.pt
$PY average.py --out work/soupWXYZ.pt $F work/ckpt[WXYZ]/epoch001.pt
for M in W X Y Z; do $PY export.py --ckpt work/ckpt$M/epoch001.pt --weights fp16 --model-dir work/m$M; done
for M in soupX soupWX soupXYZ soupWXYZ; do $PY export.py --ckpt work/$M.pt --weights fp16 --model-dir work/m$M; done
for M in W X Y Z soupX soupWX soupXYZ soupWXYZ; do
    $PY evaluate.py --backend lib --model work/m$M --config '{"lm": false}' --manifest $E/devs.tsv --sources $V2/dev.tsv
done
$PY tone_probe.py --model work/mX
$PY tone_probe.py --model work/mZ

# ---- the twentieth run (not exported): the telephone channel at 8 kHz. Set 70 made twice with the same
# draws, its telephone-channel utterances (30 %) left at 8 kHz for orvane-fbank to resample as the library
# resamples 8 kHz input (70n) or brought to 16 kHz by sox as before (70s); set 72 as 70n with the channel on
# 70 % of the utterances. One-pass fine-tunes from the current weights on one set each, one thread each,
# each averaged 1 : 1 with the current weights, scored on the dev split and the recordings through the library
W11=tatoeba=0.18,commonvoice=0.11,wiki=0.18,ud=0.06,everyday=0.16,dict=0.08,gettext=0.09,officehelp=0.05,manpages=0.045,maintguide=0.045
for S in 70n:--phone-native 70s: 72:--phone-native,--augment-p,phone=0.7; do
    $PY tts.py --text $V2/train.tsv --out work/wav/train${S%%:*} --manifest work/train${S%%:*}.tsv --num 6000 --seed 70 \
        --jobs 1 --augment all --festival 0.15 --festival-voices kal,ked --weights $W11 --skip-variants david,rob,aunty \
        --pitch-range 130,250 $(echo ${S#*:} | tr , ' ')
    $PY feats.py --manifest work/train${S%%:*}.tsv --feats work/feats/train${S%%:*}
done
for R in A:70n B:70s C:72; do
    N=${R%%:*}
    $T16 --peak-lr 1e-4 --epochs 1 --ckpt-dir work/ckpt$N --init checkpoint/final.pt $(sets ${R#*:}) > work/train$N.log 2>&1
    $PY average.py --out work/soup$N.pt $F work/ckpt$N/epoch001.pt
    for M in $N:work/ckpt$N/epoch001.pt soup$N:work/soup$N.pt; do
        $PY export.py --ckpt ${M#*:} --weights fp16 --model-dir work/m${M%%:*}
        $PY evaluate.py --backend lib --model work/m${M%%:*} --config '{"lm": false}' --manifest $E/devs.tsv --sources $V2/dev.tsv
        for C in '{"lm": false}' '{}'; do
            $PY evaluate.py --backend lib --model work/m${M%%:*} --config "$C" --real-dev $REAL_DEV
        done
    done
done
# The resampler's anti-aliasing, measured on audio at other rates (libraries built before and after):
# the dev split's clean utterances said again by espeak-ng at its own 22.05 kHz (the same voice, variant,
# rate and pitch as in work/eval/devs.tsv, `espeak-ng -v VOICE+VARIANT -s RATE -p PITCH -w FILE TEXT`,
# 450 clips with a manifest.tsv of wav, transcript, duration), and every third of them taken to 44.1 kHz
# by sox, peak 0.5, with white noise over the whole band at 20 dB under the mean power of the samples
# above 0.02 (150 clips); each scored with --real-dev DIR and --lib of each build, with and without the LM
